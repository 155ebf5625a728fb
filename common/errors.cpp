/*
 * Turns an error code and what failed into one text and throws it. Raise builds a RunError, whose
 * constructor and Report both go through Compose, so what() and Report() agree while the public
 * fields stay unchanged.
 */
#include "common/errors.h"

const char* ErrMessage(ErrCode code) {
  switch (code) {
    case ErrCode::IllegalFunctionCall:
      return "Illegal function call";
    case ErrCode::Overflow:
      return "Overflow";
    case ErrCode::OutOfMemory:
      return "Out of memory";
    case ErrCode::SubscriptOutOfRange:
      return "Subscript out of range";
    case ErrCode::DeviceFault:
      return "Device fault";
    case ErrCode::FileNotFound:
      return "File not found";
    case ErrCode::BadFileName:
      return "Bad file name";
    case ErrCode::InputPastEnd:
      return "Input past end of file";
    case ErrCode::DeviceUnavailable:
      return "Device unavailable";
    case ErrCode::PermissionDenied:
      return "Permission denied";
    case ErrCode::PathNotFound:
      return "Path not found";
  }
  // Reached only by a value with no case above, such as a number cast to ErrCode.
  return "Unprintable error";
}

static std::string Compose(ErrCode code, const std::string& what) {
  std::string s = ErrMessage(code);
  if (!what.empty()) s += " (" + what + ")";
  return s;
}

// The base is built before the members, so Compose reads what before the move takes it.
RunError::RunError(ErrCode c, std::string what)
    : std::runtime_error(Compose(c, what)), code(c), what_failed(std::move(what)) {}

std::string RunError::Report() const {
  return Compose(code, what_failed);
}

void Raise(ErrCode code, const std::string& what_failed) {
  throw RunError(code, what_failed);
}

#include "common/term/telnet.h"

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;  // subnegotiation begins
constexpr unsigned char kSe = 240;  // subnegotiation ends
constexpr unsigned char kWill = 251;
constexpr unsigned char kDont = 254;

void PutData(TelnetInput& st, unsigned char b, std::string& keys) {
  if (st.binary) {
    keys += static_cast<char>(b);
    return;
  }
  bool was_cr = st.after_cr;
  st.after_cr = b == '\r';
  if (was_cr && (b == 0 || b == '\n')) return;  // the second half of the Enter pair
  keys += static_cast<char>(b);
}

}  // namespace

void TelnetStripInput(TelnetInput& st, std::string_view bytes, std::string& keys) {
  using S = TelnetInput::State;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // A transfer's data between commands goes over in runs.
    if (st.binary && st.state == S::kData) {
      size_t iac = bytes.find(static_cast<char>(kIac), i);
      size_t end = iac == std::string_view::npos ? bytes.size() : iac;
      keys.append(bytes.data() + i, end - i);
      if (end == bytes.size()) break;
      i = end;
    }
    auto b = static_cast<unsigned char>(bytes[i]);
    switch (st.state) {
      case S::kData:
        if (b == kIac) {
          st.state = S::kIac;
        } else {
          PutData(st, b, keys);
        }
        break;
      case S::kIac:
        if (b == kIac) {
          st.state = S::kData;
          PutData(st, b, keys);
        } else if (b == kSb) {
          st.state = S::kSub;
          st.sub_length = 0;
        } else if (b >= kWill && b <= kDont) {
          st.state = S::kOption;
        } else {
          st.state = S::kData;  // a two-byte command (NOP, AYT, GA, a stray SE ...)
        }
        break;
      case S::kOption:
        st.state = S::kData;  // the option byte of WILL/WONT/DO/DONT
        break;
      case S::kSub:
        if (b == kIac) {
          st.state = S::kSubIac;
        } else if (st.sub_length++ >= kMaxSubnegotiation) {
          st.state = S::kData;  // no end came: this and what follows is the caller's input
          PutData(st, b, keys);
        }
        break;
      case S::kSubIac:
        // IAC SE ends it; IAC IAC is a 255 inside the parameters.
        st.state = b == kSe ? S::kData : S::kSub;
        if (st.state == S::kSub && st.sub_length++ >= kMaxSubnegotiation) st.state = S::kData;
        break;
    }
  }
}

void TelnetDoubleOutput(std::string_view bytes, std::string& out) {
  out.reserve(out.size() + bytes.size() + bytes.size() / 64);
  for (size_t i = 0; i < bytes.size();) {
    size_t iac = bytes.find(static_cast<char>(kIac), i);
    if (iac == std::string_view::npos) {
      out.append(bytes.data() + i, bytes.size() - i);
      return;
    }
    out.append(bytes.data() + i, iac + 1 - i);
    out += static_cast<char>(kIac);
    i = iac + 1;
  }
}

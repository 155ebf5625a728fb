#!/usr/bin/env python3
"""Writes the demo folder: vorlix.cfg, vx_dat.cfg, vx_aide.txt, FICHIERS.LST
and ANCIENS/MARS95.LST.

The texts below are UTF-8; the files are written in code page 437 with CR LF
line ends, the way a DOS-era bulletin-board system keeps them. Every byte of
the output follows from this script (the pseudo-random sizes and dates come
from a fixed seed), so the demo can be regenerated at will.

    scripts/make_demo.py            rewrite demo/
    scripts/make_demo.py --check    exit 1 if demo/ differs from what this
                                    script would write

The listing invented here belongs to no real server.
"""

import pathlib
import random
import re
import sys
import textwrap

TOP = pathlib.Path(__file__).resolve().parent.parent
DEMO = TOP / "demo"

LISTING = "FICHIERS.LST"
MARKER = "Zone"          # text that every area header line, and only it, contains
LINE_START = 1           # first column shown in the detail box
LINE_LENGTH = 53         # columns shown in the detail box (its width)

NAME_COLS = 12           # columns 1 to 12: file name
SIZE_COLS = 8            # columns 13 to 20: size, right-aligned
DESC_COL = 22            # description after one blank
DATED_DESC_COL = 31      # with a date "JJ/MM/AA" in columns 22 to 29
LONG_END = 78            # last column of a "long" description line


def encode(lines):
    """cp437 bytes, CR LF after every line (the last one too)."""
    return b"".join(line.encode("cp437") + b"\r\n" for line in lines)


# ---------------------------------------------------------------------------
# Site configuration
# ---------------------------------------------------------------------------

def site_config():
    return [
        "; Configuration du site - dossier de démonstration de Vorlix",
        "; Chaque en-tête entre crochets régit la ligne qui le suit.",
        "[CRITERE_REPERTOIRE]",
        MARKER,
        "[DEBUT_LIGNE]",
        str(LINE_START),
        "[FIN_LIGNE]",
        str(LINE_LENGTH),
        "[DOOR_BBS]",
        "0",
        "[FICHIER_DOOR]",
        LISTING,
        "; La liste des listings doit rester la dernière section.",
        "[FICHIERBBS]",
        LISTING,
        "[END]",
    ]


# ---------------------------------------------------------------------------
# User settings (the layout the main program writes: 17 lines)
# ---------------------------------------------------------------------------

def user_settings():
    return [
        " Fichier Configuration courante de VORLIX",
        " " + "-" * 43,
        " 0 ",   # 25 lignes
        " 1 ",   # Couleurs Type 1
        " 3 ",   # 2400 CPS
        " 0 ",
        " 0 ",
        " 0 ",
        " 1 ",   # version
        LISTING,
        "",
        "",
        "",
        "",
        " ",
        " ",
        " ",
    ]


# ---------------------------------------------------------------------------
# Help text (at most 76 columns a line)
# ---------------------------------------------------------------------------

HELP = """\
                        V O R L I X   -   A I D E
                        ═════════════════════════

 Vorlix parcourt les listes de fichiers que publient les serveurs BBS.
 Une liste (un « listing ») est un fichier texte découpé en répertoires :
 une ligne d'en-tête, reconnue au repère choisi par le site, ouvre chaque
 répertoire ; chaque fichier y tient une ligne (nom en colonnes 1 à 12,
 taille en octets en colonnes 13 à 20, puis sa description), et la
 description peut se poursuivre sur les lignes suivantes.

 Dans cette aide : flèches, PgUp/PgDn (ou H, P, I, Q) pour défiler ;
 Échap, M, flèche droite ou un clic sur « Retour Menu » pour sortir.

 ■ LA BARRE DE MENUS
   Fichier  Répertoire  Outils  Configuration  ?
   Cliquez sur un mot ou tapez son initiale : F, R, O, C ou ?.
   Échap ou Q quitte Vorlix. Répertoire et Outils demandent un listing
   ouvert ; sans listing, Vorlix affiche « I M P O S S I B L E ».

 ■ LE MENU FICHIER
   O  Ouvrir un fichier...           cherche un listing sur les disques
   1 à 5                             les cinq derniers listings ouverts,
                                     le plus récent en tête
   I  Imprimer les fichiers marqués  (affiché dès le premier marquage)
   Q  Quitter                        termine Vorlix
   Échap referme le menu.

 ■ RECHERCHE DU FICHIER A CHARGER
   A gauche, le contenu du dossier : « .. » remonte d'un niveau, les
   sous-dossiers portent la marque <DIR>. Flèches, PgUp/PgDn ou clic
   pour choisir ; Entrée, double clic ou < O K > entre dans le dossier
   ou charge le fichier ; Échap, clic droit ou < A N N U L E R >
   abandonne et revient au dossier de départ.
   Disque : cliquez sur <A> ... <I> ou tapez la lettre en MAJUSCULE.
   Masque : cliquez sur sa ligne, tapez par exemple *.LST puis Entrée
   (Échap vide le masque : tous les noms s'affichent).
   La ligne Fichier montre le chemin complet de la sélection. Un listing
   nouveau prend la première place des cinq listings retenus.

 ■ LE MENU RÉPERTOIRE
   C  Choisir   la liste des répertoires du listing : flèches, PgUp/PgDn
                ou clic pour se déplacer ; Entrée, double clic ou
                < O K > charge le répertoire ; Échap, clic droit ou
                < Annuler > garde le répertoire précédent.
   A  Afficher  montre de nouveau le répertoire chargé en dernier.
   /            au menu, dans cette liste ou dans le visualiseur :
                cherche un fichier dans tout le listing (LA RECHERCHE).
   N            au même endroit : les nouveautés (LES NOUVEAUTÉS).

 ■ LE VISUALISEUR
   En haut : le listing, le répertoire, le fichier courant, sa taille,
   son temps de transfert et la vitesse. A droite : la liste des
   fichiers. A gauche : les lignes qui décrivent le fichier courant.
     Flèches haut/bas ou H/P      fichier précédent / suivant
     PgUp/PgDn ou I/Q             page précédente / suivante
     clic dans la liste           choisit le fichier
     Début / Fin (Home / End)     premier / dernier fichier
     M ou barre d'espace          marque le fichier (un bip confirme)
     /                            cherche dans tout le listing
     N                            les nouveautés de tout le listing
     Échap ou clic droit          retour au menu
   La colonne de défilement répond aussi au clic : flèches, page par
   page au-dessus ou au-dessous du curseur ; bouton maintenu, elle
   continue de défiler.

 ■ LA RECHERCHE (touche /)
   Au menu principal, dans le visualiseur ou dans la liste des
   répertoires, / ouvre la ligne « Rechercher : ». Tapez le texte puis
   Entrée (Échap revient où vous étiez).
     avec * ou ?    un masque sur le nom entier du fichier : * vaut
                    n'importe quelle suite de caractères, point compris,
                    ? un caractère (cat*, *zip*, *.ZIP, JEU??.*)
     sinon          le texte, dans le nom ou dans les lignes qui le
                    décrivent
   Majuscules et minuscules se valent (é trouve É) ; une lettre tapée
   sans accent trouve aussi ses formes accentuées (fenetre trouve
   fenêtre), une lettre accentuée ne trouve que son accent.
   Les fichiers trouvés s'ajoutent à la liste pendant la lecture du
   listing : nom du répertoire, nom, taille, début de la description.
   Échap arrête la lecture (la liste reste) ; au plus 10000 fichiers
   sont listés. Entrée, double clic ou < O K > ouvre le répertoire sur
   ce fichier ; la barre d'espace le marque, sous son propre répertoire,
   sans quitter la liste ; Échap, clic droit ou < Annuler > revient où
   vous étiez.
   Dans chaque liste, Début et Fin vont à la première et à la dernière
   ligne.

 ■ LES NOUVEAUTÉS (touche N)
   N montre les fichiers apparus dans le listing depuis votre dernier
   regard (la dernière ouverture lors d'une séance précédente ; en mode
   porte, votre dernière visite), avec leur répertoire ; une taille
   changée compte aussi : « mis à jour ». Entrée, Espace et Échap comme
   dans la recherche ; D demande un autre jour (JJ/MM/AAAA). Vorlix le
   retient dans le dossier VXNEW ; la première fois, rien n'est nouveau.

 ■ LES FICHIERS MARQUÉS
   Chaque marquage ajoute une ligne au fichier « tagList » du dossier de
   départ : nom, taille, temps de transfert et vitesse, sous le nom du
   répertoire et du listing. Rien ne change à l'écran ; marquer deux fois
   écrit deux lignes, et un marquage ne s'annule pas. Fichier, « Imprimer
   les fichiers marqués » envoie tout le fichier à l'imprimante.
   Attention : tagList repart à zéro à chaque démarrage de Vorlix.
   Imprimez-le (ou copiez-le) avant de quitter.

 ■ LE MENU OUTILS
   F  Tri par taille de fichier      du plus petit au plus grand
   A  Tri par ordre alphabétique     les majuscules avant les minuscules
   Le tri ne touche pas au listing ; il dure jusqu'au prochain
   chargement d'un répertoire.

 ■ LA CONFIGURATION
   Tout se règle à la souris : cliquez entre les crochets [ ].
     25, 43 ou 50 lignes à l'écran
     Monochrome, Couleurs Type 1, Type 2 ou Type 3
     vitesse de transfert de 1200 à 14400 caractères par seconde
   < O K > enregistre les choix dans vx_dat.cfg ; Vorlix les applique
   dès le retour au menu. Échap ou Entrée referme sans rien changer.
   Pour le calcul du temps de transfert, le choix 1200 compte 150 CPS
   et le choix 14400 compte 5000 CPS ; le panneau du visualiseur montre
   toujours la vitesse employée.

 ■ LE MODE PORTE (DOOR)
   Lancé par un serveur BBS, Vorlix peut ouvrir un seul listing : dans
   vorlix.cfg, [DOOR_BBS] vaut 1 et [FICHIER_DOOR], placé après lui,
   nomme le listing. Vorlix s'ouvre alors sur son premier répertoire.
   La barre de menus devient Quitter, Répertoire, Outils et ? : ni menu
   Fichier, ni Configuration.
   Si vorlix.cfg nomme les dossiers des fichiers ([DOSSIERS_FICHIERS],
   un dossier par ligne), la barre a aussi Télécharger, et T dans le
   répertoire ouvre l'écran de téléchargement : chaque fichier marqué,
   sa taille, sa durée à votre vitesse et s'il a été trouvé, puis le
   total face au temps qui vous reste. Espace retire un fichier de la
   liste, Entrée envoie par ZMODEM ceux qui ont été trouvés : lancez la
   réception ZMODEM de votre terminal (Ctrl-X cinq fois pour annuler).
   Les fichiers envoyés quittent la liste des fichiers marqués.

 ■ LA SOURIS
   Vorlix ne démarre pas sans souris. Clic gauche : choisir ; double
   clic : valider dans une liste ; clic droit : quitter une liste ; un
   clic sur la barre de menus referme la plupart des fenêtres.

 ■ EN CAS D'ERREUR
   Un fichier absent ou une imprimante qui ne répond pas affiche la
   fenêtre « E R R E U R ... ! » ; après < O k >, Vorlix revient au
   menu. tagList garde les fichiers déjà marqués ; il n'est recréé que
   s'il n'en contenait aucun.

 ■ LES FICHIERS DE VORLIX
   vorlix.cfg    configuration du site : repère des répertoires, colonnes
                 affichées, mode porte
   vx_dat.cfg    vos choix : écran, couleurs, vitesse, listings retenus
   vx_aide.txt   ce texte
   tagList       les fichiers marqués
   tmp           le répertoire en cours, effacé quand Vorlix se termine
   VXNEW         ce que Vorlix a vu des listings (LES NOUVEAUTÉS)
"""


def help_text():
    return HELP.rstrip("\n").split("\n")


# ---------------------------------------------------------------------------
# The listing
# ---------------------------------------------------------------------------
#
# One entry a line: NAME SIZE DESCRIPTION. A description that starts with "!"
# is a long one: its lines run to column 78, past what the detail box shows.
# "|" inside a description starts a new line. Lines starting with "#" are
# comments. Series are added by code further down.

Z_UTIL = """
CATDISK3.ZIP 61234 Catalogueur de disquettes : lit les noms de fichiers de chaque disquette et imprime un index trié par nom ou par volume.
ANNUDOS.ZIP 88410 Carnet d'adresses en mode texte, recherche par nom ou par ville, impression d'étiquettes.
RENOMME2.ZIP 15872 Renomme des groupes de fichiers avec jokers et numérotation automatique.
DEFRAGX.ZIP 104330 Défragmenteur de disque dur avec carte des clusters en couleurs. Version 2.1 : disques de plus de 32 Mo.
HORLOGE.COM 2048 Petite horloge résidente en haut à droite de l'écran.
MENUDOS4.ZIP 143002 Menu de démarrage pour disque dur : 99 programmes en 9 pages, mot de passe par entrée, économiseur d'écran.
ARBRE.ZIP 22516 Affiche l'arborescence du disque avec la taille de chaque dossier.
CLAVFR.ZIP 9830 Pilote de clavier français AZERTY avec les majuscules accentuées.
NETTOIE.ZIP 31744 Recherche et efface les fichiers temporaires (*.TMP, *.BAK, *.$$$) sur tous les disques.
SAUVEGAR.ZIP 188211 !Sauvegarde sur disquettes avec compression, découpage automatique et contrôle de chaque disquette à la relecture.
VERIFDD.ZIP 40960 Teste la surface du disque dur et marque les secteurs défectueux.
CALEND95.ZIP 27648 Calendrier perpétuel avec fêtes françaises, jours fériés et phases de la lune.
TROUVE.COM 3584 Cherche un fichier sur tout le disque en quelques secondes. Accepte les jokers.
EDITEXT3.ZIP 96512 Éditeur de texte plein écran : 8 fenêtres, souris, recherche et remplacement, macros.
MEMOIRE.ZIP 12800 Montre l'occupation de la mémoire conventionnelle, haute et étendue, programme par programme.
CHRONO.ZIP 8704 Chronomètre et minuteur en ligne de commande, avec alarme sonore.
LISTEUR.ZIP 18944 Visualiseur de fichiers texte rapide, défilement sans limite de taille.
COPIEX.ZIP 25600 Copie des dossiers entiers avec leurs sous-dossiers, reprise après erreur.
ECONOMI.ZIP 14336 Économiseur d'écran résident : étoiles, poissons ou horloge géante.
CALCUL.ZIP 21504 Calculatrice résidente scientifique, appelée par Alt-C.
COULEURS.COM 1536 Change les couleurs de l'invite DOS.
INVENT.ZIP 58368 Inventaire du matériel : processeur, mémoire, disques, cartes, ports.
FORMATX.ZIP 33280 Formate les disquettes plus vite, y compris en 1,72 Mo.
MOTDEPAS.ZIP 19456 Protège le démarrage du PC par un mot de passe.
DIRPLUS.ZIP 16384 Remplace la commande DIR : couleurs selon le type, tri, colonnes, totaux.
RAMDISK2.ZIP 7168 Disque virtuel en mémoire étendue, taille réglable.
ALARME.ZIP 11264 Rappels de rendez-vous à l'heure dite, même en plein travail.
CONVTXT.ZIP 23552 Convertit les textes entre les jeux de caractères DOS, Windows et Macintosh.
SPOOLER.ZIP 10752 File d'impression en arrière-plan : on continue de travailler pendant que l'imprimante imprime.
TYPEFICH.ZIP 30720 Reconnaît le type d'un fichier d'après son contenu (archives, images, exécutables...).
JOURNAL.ZIP 44032 Tient le journal de l'utilisation du PC : qui, quand, quels programmes.
COMPTEUR.ZIP 6144 Compte les lignes, mots et caractères d'un texte.
ZAPTOUT.ZIP 9216 Efface un dossier et tout ce qu'il contient, après confirmation.
BATCHPLU.ZIP 35840 Extensions pour fichiers de commandes : menus, saisie, couleurs, tests de fichiers.
DISQVIRT.ZIP 13312 Donne une lettre de lecteur à un dossier, comme SUBST, avec un menu.
PROCINFO.ZIP 17408 Mesure la vitesse du processeur et du disque, compare avec un 386 de référence.
HEXEDIT.ZIP 52224 Éditeur hexadécimal de fichiers et de secteurs de disque.
TRADUIT.ZIP 67584 Traduit les messages des commandes DOS anglaises en français.
ASCIITAB.COM 2560 Table des codes ASCII à l'écran, avec les caractères semi-graphiques.
INSTALLE.ZIP 48128 Crée des disquettes d'installation pour vos propres programmes.
CACHEDD.ZIP 20480 Cache disque en mémoire étendue, écriture différée réglable.
RECUPERE.ZIP 61440 !Récupère les fichiers effacés tant que leur place n'a pas été réutilisée ; fonctionne aussi sur les disquettes formatées rapidement.
ETIQUETT.ZIP 29696 Imprime des étiquettes de disquettes avec la liste des fichiers.
CONFIGAS.ZIP 39936 Assistant de réglage de CONFIG.SYS et AUTOEXEC.BAT : propose, explique, sauvegarde les anciennes versions.
"""

Z_ARCH = """
ARCHIVE7.ZIP 145408 Compresseur d'archives rapide, format ouvert, sources C fournies.
DECOMPX.ZIP 36864 Décompacte en une commande les archives de tous les formats courants.
ARCMENU.ZIP 78848 Gestionnaire d'archives en plein écran : lire, extraire, ajouter, tester.
AUTOEXTR.ZIP 24576 Transforme une archive en programme qui se décompacte tout seul.
TESTARC.ZIP 19968 Vérifie l'intégrité d'une série d'archives et signale les fichiers abîmés.
CONVARC.ZIP 27136 Convertit les archives d'un format à l'autre, dossier par dossier.
EXECOMP.ZIP 43520 Compresse les programmes .EXE et .COM, qui restent exécutables.
LHAFR.ZIP 52736 Compacteur au format LZH, messages en français.
VIRARCH.ZIP 91136 Cherche les virus connus à l'intérieur des archives avant de les ouvrir.
DECOUPE.ZIP 14848 Coupe un gros fichier en morceaux de la taille d'une disquette, et les recolle.
UUCODE.ZIP 22016 Code et décode les fichiers binaires pour les messageries en texte seul.
COMMENTA.ZIP 12288 Ajoute à toutes les archives d'un dossier le commentaire de votre serveur.
ARCVUE.ZIP 34304 Affiche le contenu d'une archive sans la décompacter, textes et images compris.
SQUEEZE.ZIP 17920 Ancien compacteur .SQ, pour lire les vieux fichiers des années 80.
ARJSHELL.ZIP 66560 Interface à menus pour les compacteurs en ligne de commande.
DOUBLEDD.ZIP 98304 !Compression du disque dur à la volée : gagnez jusqu'à 60 % de place, sans rien changer à vos habitudes. Lire attentivement LISEZMOI.TXT avant l'installation.
REPARARC.ZIP 31232 Répare les archives endommagées et sauve les fichiers encore lisibles.
MULTIARC.ZIP 45056 Compresse sur plusieurs disquettes avec un volume de réparation.
TARDOS.ZIP 28672 Lit et écrit les archives TAR venues des machines Unix.
GZIPDOS.ZIP 39424 Compresseur GZ pour DOS, pour les fichiers reçus d'Internet.
"""

Z_JEUX = """
PATIENCE.ZIP 126976 Douze réussites classiques avec cartes dessinées. Version 2.0.
TAROT.ZIP 187392 Tarot à quatre joueurs contre l'ordinateur, règles officielles, annonces et poignées.
BELOTE3.ZIP 144384 Belote et coinche, trois adversaires de niveau réglable.
ECHECS.ZIP 231424 Jeu d'échecs : 10 niveaux, bibliothèque d'ouvertures, problèmes à résoudre.
DAMES.ZIP 76800 Jeu de dames à la française sur 100 cases.
SCRABBLE.ZIP 402432 Jeu de lettres avec dictionnaire français de 300 000 mots, jusqu'à 4 joueurs.
MOTCROIS.ZIP 98816 Générateur et solveur de mots croisés, impression des grilles.
LABYRIN.ZIP 58880 Labyrinthes en 3D vus de l'intérieur, 50 niveaux.
AVENTURA.ZIP 654336 Grande aventure en texte et en images : retrouvez le trésor de l'abbaye.|Contenu :|- plus de 200 lieux décrits|- analyseur de phrases en français|- sauvegarde à tout moment|- carte dessinée au fur et à mesure|- musique pour carte sonore|- 3 fins différentes|- aide en ligne par indices|- éditeur de personnages|- mode deux joueurs sur le même PC|- partie enregistrée par e-mail|Configuration :|- 386 et 2 Mo de mémoire|- VGA 256 couleurs|- souris conseillée|Freeware. Prix de la meilleure aventure française au concours de l'été.
BATAILLE.ZIP 45568 Bataille navale contre l'ordinateur ou par modem.
PENDU.ZIP 18432 Jeu du pendu pour les enfants, 2000 mots classés par difficulté.
TETRIX.ZIP 41984 Pièces qui tombent, 10 vitesses, tableau des records.
FLIPPER.ZIP 356352 Flipper en VGA avec quatre tables et bruitages.
GOLF18.ZIP 512000 !Golf en 3D sur deux parcours de 18 trous, vent, relief, choix des clubs, tournois à quatre joueurs.
CASSEBRI.ZIP 67584 Casse-briques, 60 tableaux et éditeur de niveaux.
REVERSI.ZIP 23040 Othello contre l'ordinateur, trois niveaux.
YAMS.ZIP 29184 Jeu de dés, jusqu'à six joueurs.
SUDOKI.ZIP 16896 Grilles de chiffres logiques à résoudre, trois tailles.
MEMORY.ZIP 38912 Retrouvez les paires de cartes : images d'animaux, pour les petits.
SERPENT.ZIP 12800 Le serpent qui grandit en mangeant les pommes, en mode texte.
PATIENCE.ZIP 131072 Réussites, version 2.1 : deux jeux de plus et un mode tournoi. Remplace la version précédente.
QUIZZ.ZIP 245760 Jeu de questions : 4000 questions en 8 thèmes, jusqu'à 4 joueurs.
MAHJONG.ZIP 187904 Mah-jong solitaire, tuiles en VGA, 12 dispositions.
COURSEF1.ZIP 768000 Course de Formule 1 en 3D : 16 circuits, réglages de la voiture, championnat complet.
MINEUR.ZIP 14336 Déminage : trouvez les mines sans sauter.
BOWLING.ZIP 95232 Bowling en VGA, jusqu'à six joueurs.
ASTEROID.ZIP 33792 Vaisseau contre astéroïdes, tir et bouclier.
BACKGAMM.ZIP 52224 Backgammon contre l'ordinateur, avec le videau.
MILLEBOR.ZIP 71680 Le jeu de cartes des bornes de la route, contre l'ordinateur.
SIMVILLE.ZIP 876544 !Construisez et gérez une ville : routes, quartiers, impôts, catastrophes naturelles ; 12 scénarios.
DIPLOMAT.ZIP 112640 Conquête de l'Europe par la négociation, jusqu'à sept joueurs par messagerie.
PUISSANC.ZIP 19968 Alignez quatre pions avant l'ordinateur.
TANGRAM.ZIP 27648 Le puzzle chinois en sept pièces, 100 figures.
SOLITAIR.ZIP 10240 Le solitaire à 33 trous, avec la solution.
BLACKJAK.ZIP 35328 Black-jack du casino, conseils de jeu.
POKERDOS.ZIP 61440 Poker à cinq cartes contre quatre adversaires.
CHASSEAU.ZIP 143360 Chasse au trésor dans un château, énigmes et pièges.
PONGVGA.ZIP 8192 Le tennis électronique des débuts, à deux sur un clavier.
AWALE.ZIP 17408 Jeu de semailles africain, contre l'ordinateur.
SCRUTIN.ZIP 48640 Simulation d'élections : faites campagne, gagnez les régions.
GO9X9.ZIP 39936 Jeu de go sur 9 x 9 et 13 x 13, pour débuter.
LOTOPRO.ZIP 22528 Statistiques des tirages du loto et grilles au hasard.
ENIGMES.ZIP 55296 Cent énigmes de logique avec leurs solutions.
TRAIN.ZIP 167936 Réseau ferroviaire : posez les voies, faites rouler les trains à l'heure.
PACMANIA.ZIP 44032 Le glouton jaune dans 30 labyrinthes.
AVIATEUR.ZIP 1187840 !Simulateur de vol : Cessna et planeur, 20 aérodromes français, météo réglable, instruments complets ; 4 Mo de disque après installation.
BILLARD.ZIP 71168 Billard français et américain, vue de dessus.
PARCHEES.ZIP 24064 Les petits chevaux, jusqu'à quatre joueurs.
ROBOTS.ZIP 28160 Programmez des robots qui s'affrontent dans l'arène.
CODEMAST.ZIP 13824 Trouvez le code secret de quatre couleurs.
DOMINOS.ZIP 20992 Dominos contre trois adversaires.
SPACEWAR.ZIP 93184 Combat spatial à deux autour d'une étoile.
FORT.ZIP 65536 Défendez le fort : stratégie en temps réel, 15 missions.
"""

Z_PROG = """
CPETIT.ZIP 356352 Compilateur C pour DOS, modèles small et large, bibliothèque standard et exemples.
PASCALFR.ZIP 412672 Cours de Pascal en français, 24 leçons avec exercices corrigés.
ASM86.ZIP 97280 Assembleur 8086 à 80386, macros, liste croisée.
DEBOGUE.ZIP 74752 Débogueur symbolique plein écran, points d'arrêt, pas à pas.
BASICX.ZIP 187392 Interpréteur BASIC structuré : procédures, graphismes VGA, son.
FORTHDOS.ZIP 45056 Système Forth complet pour DOS, avec son éditeur.
LIBCOM.ZIP 62464 Bibliothèque C pour les ports série : tampons, interruptions, XMODEM.
LIBGRAF.ZIP 118784 Bibliothèque graphique VGA et SVGA pour C et Pascal : lignes, polices, images PCX.
SOURISLB.ZIP 16384 Routines souris pour BASIC, C et Pascal, avec exemples.
FENETRES.ZIP 83968 Fenêtres, menus et boîtes de dialogue en mode texte pour Pascal.
TSRKIT.ZIP 38912 Comment écrire un programme résident : sources commentées.
MAKEDOS.ZIP 56320 Utilitaire MAKE compatible Unix, règles implicites.
GREPFR.ZIP 29696 Recherche d'expressions régulières dans les fichiers, accents compris.
DIFFDOS.ZIP 33792 Compare deux fichiers texte et montre les différences ligne par ligne.
INTLIST.ZIP 1048576 !Liste des interruptions du PC : BIOS, DOS, pilotes, cartes ; plus de 5000 fonctions décrites, en anglais.
CROSSREF.ZIP 21504 Index des identificateurs d'un programme C, par fichier et par ligne.
INDENT.ZIP 26624 Remet en forme les sources C selon le style choisi.
LOGO.ZIP 139264 Langage Logo en français : la tortue dessine, pour apprendre en jouant.
PROLOGDO.ZIP 201728 Interpréteur Prolog avec exemples d'intelligence artificielle.
LISPDOS.ZIP 92160 Petit Lisp pour DOS, ramasse-miettes, 300 fonctions.
BASEDONN.ZIP 164864 Bibliothèque de fichiers indexés (arbres B) pour C.
TRISORT.ZIP 18432 Les algorithmes de tri expliqués et comparés, sources en Pascal.
CRCCALC.ZIP 10240 Calcul des CRC 16 et 32 bits, sources C et assembleur.
EXE2BIN.ZIP 7680 Transforme un .EXE en .COM quand c'est possible.
SPRITES.ZIP 71680 Éditeur de sprites et d'animations pour jeux VGA.
SONPC.ZIP 24576 Faire de la musique avec le haut-parleur du PC : notes, durées, exemples.
PROFILER.ZIP 35840 Mesure le temps passé dans chaque fonction d'un programme.
DESASM.ZIP 54272 Désassembleur de fichiers .COM et .EXE, avec étiquettes.
RESSOURC.ZIP 46080 Éditeur de ressources pour programmes Windows.
CGIDOS.ZIP 28672 Exemples de scripts pour serveurs de messagerie et portes BBS.
DOORKIT.ZIP 88064 !Boîte à outils pour écrire des portes (doors) de BBS en C : fichiers d'échange, ANSI, temps restant, sorties propres à la coupure.
ANSIART.ZIP 59392 Éditeur d'écrans ANSI pour les serveurs, couleurs et animations.
FLOTTANT.ZIP 19456 Calcul en virgule flottante sans coprocesseur, sources C.
XMSLIB.ZIP 22016 Accès à la mémoire étendue XMS et EMS depuis C et Pascal.
MODULES.ZIP 43008 Comment découper un gros programme en modules et en recouvrements.
PASTOC.ZIP 77824 Traducteur de sources Pascal en C, pour les cas simples.
CALCEXPR.ZIP 17920 Évaluateur d'expressions mathématiques, sources C réutilisables.
TABLEAU.ZIP 66560 Tableur en mode texte, sources Pascal complètes, à étudier ou à compléter.
GENALEA.ZIP 8704 Générateurs de nombres au hasard et tests statistiques.
PORTSPAR.ZIP 12800 Piloter des montages électroniques par le port imprimante.
VGADOC.ZIP 134144 Documentation des registres VGA et des modes non documentés.
COMPRESS.ZIP 39936 Algorithmes de compression expliqués : RLE, Huffman, LZW.
MINIOS.ZIP 102400 Un petit système d'exploitation d'école, en assembleur commenté.
TPUTILS.ZIP 51200 Unités pour Turbo Pascal : dates, chaînes, fichiers, écran.
CLIPPERX.ZIP 96256 Fonctions supplémentaires pour les bases de données xBase.
"""

Z_COMM = """
TERMFR.ZIP 412672 Logiciel de communication en français : ANSI, protocoles ZMODEM et KERMIT, annuaire de 200 serveurs, scripts.
MINITEL.ZIP 95232 Émulateur Minitel pour modem, pages en couleur.
ZMODEM.ZIP 48128 Protocole ZMODEM externe, reprise des transferts interrompus.
FAXDOS.ZIP 167936 Envoi et réception de télécopies avec un modem fax.
INITMOD.ZIP 14336 Chaînes d'initialisation pour 150 modems, classées par marque.
POINTFID.ZIP 245760 Tout pour devenir point d'un réseau amateur : lecteur de messages, paquets, annuaire.
LECTQWK.ZIP 134144 Lecteur de messages hors ligne au format QWK, réponses et filtres.
BBSFR.ZIP 1433600 !Logiciel serveur BBS complet en français : 16 lignes, messageries, répertoires de fichiers, portes, statistiques, installation guidée.
LISTEBBS.ZIP 78848 Liste des serveurs BBS français, mise à jour de ce mois.
DOORJEUX.ZIP 112640 Porte de jeux pour serveur BBS : quatre jeux en ANSI.
TESTMOD.ZIP 22528 Teste le modem : commandes AT, ligne, vitesse réelle.
COMPTEL.ZIP 30720 Compte la durée et le coût des communications.
CARTESER.ZIP 18944 Diagnostic des ports série : adresses, interruptions, circuit UART.
FOSSIL.ZIP 27136 Pilote FOSSIL pour les logiciels de communication et les portes.
SCRIPTS.ZIP 36864 Scripts de connexion automatique pour les serveurs les plus connus.
ANSIVIEW.ZIP 24064 Affiche les écrans ANSI récupérés sur les serveurs.
NODELIST.ZIP 612352 Liste des serveurs et des points du réseau amateur, édition de la semaine.
MAILDOS.ZIP 89088 Messagerie électronique hors ligne : relève, lecture, réponses.
HYPERTRM.ZIP 56320 Petit terminal en mode texte, très léger, pour portables.
ROBOTMSG.ZIP 43008 Répondeur automatique de messages pour serveur.
KERMIT.ZIP 159744 Protocole KERMIT complet, transfert de fichiers entre machines différentes.
RESEAU2P.ZIP 40960 Relie deux PC par câble série ou parallèle et partage les disques.
VITESSE.ZIP 12288 Calcule le temps de transfert d'un fichier selon la vitesse du modem.
STATBBS.ZIP 65536 Statistiques d'appels d'un serveur : heures, appelants, fichiers demandés.
FILEMGR.ZIP 97280 Gestion des répertoires de fichiers d'un serveur : descriptions, doublons, listes à publier.
TELECHAR.ZIP 33792 Télécharge la nuit les fichiers demandés dans la journée.
MODEMFR.ZIP 46592 Guide du modem en français : normes V.32, V.34, correction d'erreurs, compression.
CHATDOS.ZIP 20480 Dialogue en direct entre deux PC par modem, écran partagé.
"""

Z_IMAGES = """
VUEIMAGE.ZIP 214016 Visualiseur d'images GIF, PCX, BMP et JPEG, diaporama et impression.
DESSIN.ZIP 331776 Logiciel de dessin VGA 256 couleurs : pinceaux, loupe, textes, dégradés.
CONVIMG.ZIP 98304 Convertit les images entre GIF, PCX, BMP et TGA, réduit les couleurs.
CAPTURE.ZIP 24576 Capture l'écran d'un programme DOS dans un fichier PCX.
FRACTAL.ZIP 153600 !Explorateur de fractales : ensembles de Mandelbrot et de Julia, zoom infini, palettes animées, enregistrement GIF.
RAYONS.ZIP 456704 Lancer de rayons : scènes décrites en texte, images photographiques.
ICONES.ZIP 67584 Deux cents icônes pour Windows et menus DOS.
POLICES.ZIP 188416 Trente polices de caractères pour imprimantes à aiguilles et laser.
CLIPART.ZIP 897024 Dessins prêts à l'emploi : fêtes, sports, métiers, animaux, en PCX.
MORPHING.ZIP 118784 Transforme une image en une autre, animation FLI.
ANIMVGA.ZIP 71680 Lecteur d'animations FLI et FLC.
PALETTE.ZIP 19456 Éditeur de palettes VGA, avec dégradés.
ECRANVGA.ZIP 11264 Met à l'écran les images de démarrage de votre choix.
"""

Z_MUSIQUE = """
TRACKER.ZIP 287744 Éditeur de modules musicaux 4 et 8 voix, échantillons, effets.
LECTMOD.ZIP 71680 Lecteur de modules pour carte sonore et haut-parleur du PC.
VOCEDIT.ZIP 94208 Éditeur de sons VOC et WAV : couper, coller, écho, mixage.
PARTITIO.ZIP 176128 Écriture de partitions, impression, lecture sur carte sonore.
ACCORDS.ZIP 31744 Dictionnaire des accords de guitare, diagrammes à l'écran.
METRONOM.ZIP 8192 Métronome de 40 à 208 battements par minute.
MIDIPLAY.ZIP 52224 Lecteur de fichiers MIDI pour cartes compatibles.
SONSWAV.ZIP 1277952 !Collection de bruitages WAV : portes, moteurs, animaux, orages, applaudissements ; 120 sons classés par thème.
ACCORDEU.ZIP 15360 Accordeur de guitare : joue les six cordes à la demande.
KARAOKE.ZIP 143360 Karaoké : paroles à l'écran synchronisées avec les fichiers MIDI.
"""

Z_TEXTES = """
INDEX.BBS 0 Fichier d'index du serveur, régénéré chaque nuit.
RECETTES.ZIP 214016 Cinq cents recettes de cuisine française, classées par région et par saison.
GUIDEDOS.ZIP 156672 Guide complet du DOS en français, commande par commande, avec exemples.
CODEROUT.ZIP 88064 Questions du code de la route avec les réponses commentées.
POEMES.ZIP 45056 Poèmes français du domaine public, de Villon à Apollinaire.
FABLES.ZIP 62464 Les fables de La Fontaine, texte intégral.
CONTES.ZIP 73728 Contes populaires des provinces françaises.
LEXIQUE.ZIP 39936 Lexique de l'informatique anglais-français, 3000 termes.
FAQMODEM.ZIP 52224 Les questions les plus posées sur les modems, avec les réponses.
MANUELBB.ZIP 98304 Manuel de l'utilisateur de ce serveur : inscription, messagerie, fichiers, règles.
CHARTE.TXT 6144 Charte du serveur : ce qui est permis et ce qui ne l'est pas.
JARDIN.ZIP 81920 Calendrier du jardinier : semis, plantations, récoltes mois par mois.
GENEALOG.ZIP 69632 Comment commencer sa généalogie : archives, actes, arbres.
PROVERBE.ZIP 27648 Deux mille proverbes et dictons français.
HISTOIRE.ZIP 131072 !Chronologie de l'histoire de France en 2500 dates, des Gaulois à nos jours, avec un index des noms et des lieux.
"""

Z_ATTENTE = ""    # the uploads awaiting control: an empty area

Z_EDUC = """
TABLEMUL.ZIP 34816 Apprendre les tables de multiplication en s'amusant.
GEOFR.ZIP 212992 Géographie de la France : départements, préfectures, fleuves, reliefs, avec cartes.
CONJUG.ZIP 97280 Conjugue tous les verbes français à tous les temps.
ORTHO.ZIP 128000 Exercices d'orthographe et de grammaire, du CE1 à la 3e.
PLANETES.ZIP 176128 Le système solaire : planètes, satellites, orbites animées.
CHIMIE.ZIP 58368 Tableau périodique des éléments avec leurs propriétés.
ANGLAIS.ZIP 143360 Vocabulaire anglais par thèmes, avec tests.
ALLEMAND.ZIP 139264 Vocabulaire allemand par thèmes, avec tests.
CALCMENT.ZIP 28672 Calcul mental chronométré, cinq niveaux.
DACTYLO.ZIP 66560 Apprendre à taper au clavier avec les dix doigts, clavier AZERTY.
CIEL.ZIP 303104 !Carte du ciel pour n'importe quelle date et lieu : 9000 étoiles, constellations, planètes, éclipses.
ANATOMIE.ZIP 245760 Le corps humain en images : squelette, muscles, organes.
GEOMETRI.ZIP 49152 Constructions géométriques à la règle et au compas, animées.
FRACTION.ZIP 22528 Les fractions expliquées avec des parts de tarte.
PHYSIQUE.ZIP 87040 Expériences de physique simulées : pendule, optique, électricité.
HISTOQCM.ZIP 61440 Questionnaires d'histoire de France, du primaire au lycée.
LECTURE.ZIP 118784 Apprendre à lire : lettres, syllabes et mots illustrés.
STATISTI.ZIP 73728 Statistiques pour le lycée : moyennes, écarts, graphiques.
CARTEMON.ZIP 356352 Atlas du monde : pays, capitales, drapeaux, populations.
DICTIONN.ZIP 1945600 !Dictionnaire de la langue française : 60 000 mots avec définitions, synonymes et conjugaisons ; installation sur disque dur seulement.
BOTANIQU.ZIP 164864 Reconnaître les arbres et les fleurs de nos régions.
MUSEE.ZIP 401408 Visite d'un musée de peinture : 80 tableaux commentés.
CODEMORS.ZIP 12288 Apprendre le code Morse, émission et réception.
ECONOMIE.ZIP 55296 Notions d'économie : offre, demande, inflation, expliquées simplement.
"""

Z_WIN = """
GESTFICH.ZIP 287744 Gestionnaire de fichiers pour Windows 3.1 : deux volets, glisser-déposer, archives.
ECONWIN.ZIP 102400 Économiseurs d'écran pour Windows : aquarium, feux d'artifice, diaporama.
FONDSECR.ZIP 614400 Fonds d'écran BMP en 256 couleurs, paysages de France.
BARREWIN.ZIP 45056 Barre d'outils pour lancer vos programmes d'un clic.
POLICETT.ZIP 368640 Cinquante polices TrueType gratuites.
HORLOWIN.ZIP 18432 Horloge et calendrier toujours visibles.
AGENDAW.ZIP 131072 Agenda et carnet d'adresses pour Windows, alarmes.
COMPTAW.ZIP 245760 Comptabilité familiale : comptes, budget, graphiques.
IMAGEWIN.ZIP 307200 Visualiseur et retouche d'images pour Windows.
EDITWIN.ZIP 94208 Éditeur de textes pour programmeurs, couleurs selon le langage.
JEUXWIN.ZIP 532480 Six jeux de réflexion pour Windows.
NETTWIN.ZIP 40960 Nettoie les fichiers .INI et les fichiers oubliés dans WINDOWS.
SONWIN.ZIP 188416 Associe des sons aux événements de Windows.
CARNETW.ZIP 61440 Carnet de notes pour Windows, rangement par thèmes.
IMPRIMW.ZIP 33792 Imprime plusieurs pages sur une feuille.
MEMWIN.ZIP 28672 Surveille les ressources et la mémoire de Windows.
TERMWIN.ZIP 397312 !Logiciel de communication pour Windows : ZMODEM, ANSI, annuaire, transferts en arrière-plan pendant que vous travaillez.
CDJOUEUR.ZIP 36864 Lecteur de disques audio pour lecteur de CD-ROM.
DESSWIN.ZIP 458752 Dessin vectoriel pour Windows : formes, textes, export.
PHOTOALB.ZIP 212992 Album de photos numériques, classement et légendes.
TACHES.ZIP 24576 Change de programme par une liste de tâches plus pratique.
COULWIN.ZIP 15360 Schémas de couleurs pour Windows 3.1.
CURSEURS.ZIP 49152 Curseurs de souris animés.
ZIPWIN.ZIP 167936 Archiveur pour Windows : ouvrir, extraire et créer des archives à la souris.
LOTOWIN.ZIP 71680 Grilles de loto et statistiques des tirages, pour Windows.
CALCWIN.ZIP 52224 Calculatrice scientifique et financière.
TRADWIN.ZIP 286720 Dictionnaire anglais-français pour Windows, 40 000 mots.
MINUTWIN.ZIP 20480 Minuteur de cuisine et de réunion.
DEMARRW.ZIP 29696 Choisit les programmes lancés au démarrage de Windows.
SETUPKIT.ZIP 143360 Crée des programmes d'installation pour Windows.
"""

# Series, to give the areas the bulk of real listings.

IMAGE_SERIES = [
    ("COSMOS{:02d}.GIF", "Image spatiale {} : {}.", [
        "la nébuleuse d'Orion", "Saturne et ses anneaux", "la galaxie d'Andromède",
        "la Lune en croissant", "Jupiter et sa tache rouge", "une comète au-dessus des Alpes",
        "la Terre vue de l'espace", "Mars, le mont Olympe", "les Pléiades",
        "une éclipse de Soleil", "la Voie lactée en été", "une aurore boréale",
    ]),
    ("CHATEAU{}.GIF", "Châteaux de la Loire, vue {} : {}.", [
        "Chambord au lever du jour", "Chenonceau sur le Cher", "Amboise depuis le pont",
        "Azay-le-Rideau et son reflet", "Blois, l'escalier", "Villandry et ses jardins",
        "Ussé, le château des contes", "Cheverny en automne",
    ]),
    ("VOILIER{}.PCX", "Voiliers, image {} : {}.", [
        "un trois-mâts toutes voiles dehors", "régate dans la rade", "un vieux gréement au port",
        "catamaran dans la tempête", "départ de course au large", "coucher de soleil en mer",
    ]),
    ("AVION{:02d}.GIF", "Aviation, image {} : {}.", [
        "un biplan des années 20", "hydravion sur un lac", "un planeur au-dessus des nuages",
        "avion de ligne au décollage", "meeting aérien, patrouille", "montgolfières au matin",
        "hélicoptère de montagne", "avion de voltige", "un vieux trimoteur",
        "atterrissage de nuit",
    ]),
]

MOD_SERIES = [
    ("BRETON{:02d}.MOD", "Module 4 voix, airs bretons {} : {}.", [
        "gavotte", "an dro", "valse de la lande", "marche des sonneurs", "plinn",
        "hanter dro", "ronde de Loudéac", "chant de marins",
    ]),
    ("CLASSIK{}.MOD", "Module 8 voix, musique classique {} : {}.", [
        "menuet en sol", "canon de la ronde", "danse des heures", "ouverture joyeuse",
        "nocturne", "marche turque", "valse lente",
    ]),
    ("DEMO{:02d}.MOD", "Module de démo {} : {}.", [
        "rythme rapide, basse synthétique", "ambiance spatiale", "techno lente",
        "mélodie au piano", "rock instrumental", "thème de jeu vidéo",
        "générique de démo", "ballade calme", "percussions seules", "chiptune 8 bits",
    ]),
]

MAG_MONTHS = [
    "janvier 1994", "février 1994", "mars 1994", "avril 1994", "mai 1994", "juin 1994",
    "septembre 1994", "octobre 1994", "novembre 1994", "décembre 1994",
    "janvier 1995", "février 1995", "mars 1995", "avril 1995",
]
MAG_TOPICS = [
    "les modems à 28 800 bps", "dossier sur les cartes sonores", "guide des portes de jeux",
    "entretien avec un sysop", "comparatif des compacteurs", "la messagerie hors ligne",
    "les virus et comment s'en protéger", "le CD-ROM arrive", "bien choisir son écran",
    "programmer en Pascal", "la mémoire haute expliquée", "les réseaux amateurs",
    "Windows 3.11 en pratique", "spécial images et fractales",
]

AREAS = [
    # (header text, intro line, dated, entries, series kind)
    ("Zone 1 : Utilitaires DOS", " Outils pour MS-DOS 3.30 et suivants", False, Z_UTIL, None),
    ("Zone 2 : Compression et archivage", " Compacteurs, décompacteurs et gestionnaires d'archives", False, Z_ARCH, None),
    ("Zone 3 : Jeux DOS", " Jeux gratuits et partagiciels (shareware)", False, Z_JEUX, None),
    ("Zone 4 : Programmation", " Langages, bibliothèques, sources et documentation", False, Z_PROG, None),
    ("Zone 5 : Communications et modems", " Terminaux, protocoles, serveurs ; date de dépôt après la taille", True, Z_COMM, None),
    ("Zone 6 : Images et graphismes", " Logiciels de dessin, visualiseurs et collections d'images", False, Z_IMAGES, "images"),
    ("Zone 7 : Musique et sons", " Modules, échantillons et logiciels de musique", False, Z_MUSIQUE, "mods"),
    ("Zone 8 : Textes et revues électroniques", " Documents, guides et revues sur disquette", False, Z_TEXTES, "mags"),
    ("Zone 9 : Envois en attente de contrôle", " Aucun fichier pour le moment : chaque envoi est vérifié avant publication.", False, Z_ATTENTE, None),
    ("Zone 10 : Éducation et sciences", " Pour apprendre, de l'école primaire au lycée", False, Z_EDUC, None),
    ("Zone 11 : Windows 3.1", " Programmes pour Windows 3.1 et 3.11 ; date de dépôt après la taille", True, Z_WIN, None),
]


def parse_entries(text):
    entries = []
    for raw in text.strip("\n").split("\n"):
        if not raw or raw.startswith("#"):
            continue
        name, size, desc = raw.split(" ", 2)
        entries.append((name, int(size), desc))
    return entries


def series_entries(kind, rng):
    out = []
    if kind == "images":
        for pattern, text, subjects in IMAGE_SERIES:
            for i, subject in enumerate(subjects, 1):
                size = rng.randrange(38000, 420000)
                out.append((pattern.format(i), size, text.format(i, subject) + " 640 x 480, 256 couleurs."))
    elif kind == "mods":
        for pattern, text, titles in MOD_SERIES:
            for i, title in enumerate(titles, 1):
                size = rng.randrange(60000, 720000)
                out.append((pattern.format(i), size, text.format(i, title)))
    elif kind == "mags":
        for i, (month, topic) in enumerate(zip(MAG_MONTHS, MAG_TOPICS), 1):
            size = rng.randrange(90000, 360000)
            out.append((f"ECHOS{i:02d}.ZIP", size,
                        f"Les Échos du Modem, revue électronique n° {i}, {month} : {topic}, "
                        "petites annonces, courrier des lecteurs."))
        for i in range(1, 9):
            size = rng.randrange(20000, 80000)
            out.append((f"NOUVEL{i:02d}.TXT", size,
                        f"Nouvelles du serveur, lettre n° {i} : fichiers arrivés, horaires, rencontres."))
    return out


GLUE = "\0"   # a blank that the wrapping must not break at


def glue(text):
    """French typography: no line starts with ":" or ";", and "28 800",
    "640 x 480" or "n° 3" stay on one line."""
    text = re.sub(r" ([:;!?])", GLUE + r"\1", text)
    text = re.sub(r"(\d) (?=\d{3}\b)", r"\1" + GLUE, text)
    text = re.sub(r"(\d) x (\d)", r"\1" + GLUE + "x" + GLUE + r"\2", text)
    return text.replace("n° ", "n°" + GLUE)


def wrap(desc, width):
    lines = []
    for part in desc.split("|"):
        hang = "  " if part.startswith("- ") else ""
        lines.extend(textwrap.wrap(glue(part), width, subsequent_indent=hang,
                                   break_on_hyphens=False) or [""])
    return [line.replace(GLUE, " ") for line in lines]


def entry_lines(name, size, desc, date):
    assert len(name) <= NAME_COLS and "." in name[:9], name
    assert 0 <= size < 10 ** SIZE_COLS, name
    long_desc = desc.startswith("!")
    if long_desc:
        desc = desc[1:]
    start = DATED_DESC_COL if date else DESC_COL
    end = LONG_END if long_desc else LINE_START + LINE_LENGTH - 1
    text = wrap(desc, end - start + 1)
    first = f"{name:<{NAME_COLS}}{size:>{SIZE_COLS}} " + (f"{date} " if date else "") + text[0]
    return [first] + [" " * (start - 1) + t for t in text[1:]]


def random_date(rng):
    year = rng.choice([93, 94, 94, 95, 95])
    month = rng.randrange(1, 5 if year == 95 else 13)
    day = rng.randrange(1, 29)
    return f"{day:02d}/{month:02d}/{year:02d}"


def header_line(title):
    left = "════╡ "
    right = " ╞" + "═" * max(4, 66 - len(left) - len(title) - 2)
    return left + title + right


def render(date, areas, rng):
    """The lines of a listing: a title block, then each area."""
    total = sum(len(a[3]) for a in areas)
    width = 68
    out = [
        "╔" + "═" * (width - 2) + "╗",
        "║" + "SERVEUR « LE GRENIER TÉLÉMATIQUE »".center(width - 2) + "║",
        "║" + "Liste des fichiers disponibles au téléchargement".center(width - 2) + "║",
        "║" + f"Mise à jour du {date} - {total} fichiers, {len(areas)} répertoires".center(width - 2) + "║",
        "╚" + "═" * (width - 2) + "╝",
        "",
        "  Nom         Taille  Description",
        "  Appel : 24 heures sur 24, modems jusqu'à 28 800 bps.",
        "",
    ]
    for title, intro, dated, entries in areas:
        out.append(header_line(title))
        out.append(intro)
        out.append(" " + "─" * 52)
        for name, size, desc in entries:
            out.extend(entry_lines(name, size, desc, random_date(rng) if dated else None))
        out.append("")
    while out and out[-1] == "":
        out.pop()
    return [line.rstrip(" ") for line in out]


def listing():
    rng = random.Random(1995)
    areas = [(title, intro, dated, parse_entries(text) + series_entries(kind, rng))
             for title, intro, dated, text, kind in AREAS]
    return render("30/04/95", areas, rng)


# The listing of the month before, kept in a subfolder: a smaller one to open
# through the file search dialog. (The subfolder also gives the start folder
# a name without extension.)
OLD_LISTING = "ANCIENS/MARS95.LST"


def old_listing():
    picked = [(0, 12), (2, 14), (3, 10), (7, 9)]   # (area, entries kept)
    areas = []
    for number, (index, count) in enumerate(picked, 1):
        title, intro, dated, text, _ = AREAS[index]
        assert not dated
        title = f"{MARKER} {number} :" + title.split(":", 1)[1]
        areas.append((title, intro, dated, parse_entries(text)[:count]))
    return render("31/03/95", areas, random.Random(1994))


# ---------------------------------------------------------------------------

def files():
    return {
        "vorlix.cfg": encode(site_config()),
        "vx_dat.cfg": encode(user_settings()),
        "vx_aide.txt": encode(help_text()),
        LISTING: encode(listing()),
        OLD_LISTING: encode(old_listing()),
    }


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    wanted = files()
    if check:
        bad = [n for n, data in wanted.items()
               if not (DEMO / n).is_file() or (DEMO / n).read_bytes() != data]
        present = [p.relative_to(DEMO).as_posix() for p in DEMO.rglob("*") if p.is_file()] \
            if DEMO.is_dir() else []
        extra = sorted(n for n in present if n not in wanted)
        for n in bad:
            print(f"demo/{n} differs from scripts/make_demo.py", file=sys.stderr)
        for n in extra:
            print(f"demo/{n} is not written by scripts/make_demo.py", file=sys.stderr)
        return 1 if bad or extra else 0
    for n, data in wanted.items():
        (DEMO / n).parent.mkdir(parents=True, exist_ok=True)
        (DEMO / n).write_bytes(data)
        print(f"demo/{n}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

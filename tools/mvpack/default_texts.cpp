// The default texts and how a project's languages are completed from them (default_texts.h).
#include "default_texts.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/text.h"
#include "project.h"

namespace mvpack {

namespace {

using nlohmann::json;

// The product's name in a default text.
constexpr std::string_view kProductMark = "<product>";
// The banner title: its default yields to settings.headerTitle.
constexpr int kBannerTitleText = 114;

// The default texts, in ascending number order with the highest number last, since
// DefaultTextCount reads the last entry; numbers 32 and 60 have no entry, so no language gets a
// default for those slots and they stay empty. Only the number and the English, German and French
// strings are read in this file. Each "<product>" in a string is replaced by WithProduct when the
// text is applied. Printf-style directives such as %s and %d are left as they stand, and
// Directives lists them in order, e.g. "%s%s%s" for text 19.
constexpr DefaultText kTexts[] = {
    {0, "Title of the background window when settings.displayTitle is empty", "<product> Setup", "Installation von <product>", "Installation de <product>"},
    {1, "Greeting page: the greeting (style 0: the greeting message box)",
     "Welcome to the installation of <product>.\r\n\r\nThis wizard installs <product> on your computer. Please close all other programs before you continue, so that the files it replaces are not in use.",
     "Willkommen bei der Installation von <product>.\r\n\r\nDieser Assistent installiert <product> auf Ihrem Computer. Bitte schließen Sie alle anderen Programme, bevor Sie fortfahren, damit die zu ersetzenden Dateien nicht in Gebrauch sind.",
     "Bienvenue dans l'installation de <product>.\r\n\r\nCet assistant installe <product> sur votre ordinateur. Veuillez fermer tous les autres programmes avant de continuer, afin que les fichiers à remplacer ne soient pas utilisés."},
    {2, "Caption of the question when an earlier installation is found", "Existing installation", "Vorhandene Installation", "Installation existante"},
    {3, "Earlier installation found (versions not compared), followed by its folder and text 7", "<product> is already installed in this folder:", "<product> ist bereits in diesem Ordner installiert:", "<product> est déjà installé dans ce dossier :"},
    {4, "Earlier installation of the same version, followed by its folder and text 7", "This version of <product> is already installed in this folder:", "Diese Version von <product> ist bereits in diesem Ordner installiert:", "Cette version de <product> est déjà installée dans ce dossier :"},
    {5, "Earlier installation of an older version, followed by its folder and text 7", "An older version of <product> is installed in this folder and will be updated:", "Eine ältere Version von <product> ist in diesem Ordner installiert und wird aktualisiert:", "Une version plus ancienne de <product> est installée dans ce dossier et sera mise à jour :"},
    {6, "Earlier installation of a newer version, followed by its folder and text 7", "A newer version of <product> is installed in this folder and will be replaced by this older one:", "Eine neuere Version von <product> ist in diesem Ordner installiert und wird durch diese ältere ersetzt:", "Une version plus récente de <product> est installée dans ce dossier et sera remplacée par cette version plus ancienne :"},
    {7, "Question closing texts 3 to 6 (buttons 90 and 49)", "Do you want to continue?", "Möchten Sie fortfahren?", "Voulez-vous continuer ?"},
    {8, "Progress status: the package's data is checked", "Checking the installation data...", "Die Installationsdaten werden geprüft...", "Vérification des données d'installation..."},
    {9, "Refusal: the package requires the earlier installation to be removed first (buttons 104 and 49 when it has an uninstaller)", "The installed version of <product> must be removed before this one can be installed.", "Die installierte Version von <product> muss entfernt werden, bevor diese installiert werden kann.", "La version installée de <product> doit être désinstallée avant de pouvoir installer celle-ci."},
    {10, "Uninstaller: the items it could not remove", "Some items could not be removed:\r\n\r\n%s", "Einige Elemente konnten nicht entfernt werden:\r\n\r\n%s", "Certains éléments n'ont pas pu être supprimés :\r\n\r\n%s"},
    {11, "Folder page: heading, page title (the banner's one-line subtitle in the banner style) and the folder chooser's title", "Choose the installation folder", "Wählen Sie den Installationsordner", "Choisissez le dossier d'installation"},
    {12, "Start-up check: the master product is missing", "%s must be installed first.", "%s muss zuerst installiert werden.", "%s doit d'abord être installé."},
    {13, "Damaged installer (the error code)", "This installer is damaged and cannot continue. This is usually caused by an incomplete download.\r\n\r\nDelete this installer and download it again.\r\n\r\nError code: %d", "Dieses Installationsprogramm ist beschädigt und kann nicht fortfahren. Meist ist ein unvollständiger Download die Ursache.\r\n\r\nLöschen Sie das Installationsprogramm und laden Sie es erneut herunter.\r\n\r\nFehlercode: %d", "Ce programme d'installation est endommagé et ne peut pas continuer. La cause habituelle est un téléchargement incomplet.\r\n\r\nSupprimez ce programme d'installation et téléchargez-le à nouveau.\r\n\r\nCode d'erreur : %d"},
    {14, "Folder refused: malformed or a protected folder (followed by a blank line and the folder)", "This folder cannot be used for the installation:", "Dieser Ordner kann nicht für die Installation verwendet werden:", "Ce dossier ne peut pas être utilisé pour l'installation :"},
    {15, "Uninstaller: caption of the completion message (text 34)", "Uninstall complete", "Deinstallation abgeschlossen", "Désinstallation terminée"},
    {16, "Folder refused: the drive does not exist or is not ready", "Drive %s does not exist or is not ready.", "Laufwerk %s existiert nicht oder ist nicht bereit.", "Le lecteur %s n'existe pas ou n'est pas prêt."},
    {17, "Folder refused: shorter than four characters, e.g. a drive's root", "Please choose a folder, not a whole drive.", "Bitte wählen Sie einen Ordner, nicht ein ganzes Laufwerk.", "Veuillez choisir un dossier et non un lecteur entier."},
    {18, "Folder refused: a Program Files folder itself", "Please choose a folder inside %s, not that folder itself.", "Bitte wählen Sie einen Ordner innerhalb von %s, nicht diesen Ordner selbst.", "Veuillez choisir un dossier à l'intérieur de %s et non ce dossier lui-même."},
    {19, "Question: too little free space (needed size, drive, free size)", "The installation needs %s on drive %s, which has only %s free.\r\n\r\nDo you want to install anyway?", "Die Installation benötigt %s auf Laufwerk %s, dort sind nur %s frei.\r\n\r\nMöchten Sie trotzdem installieren?", "L'installation nécessite %s sur le lecteur %s, qui ne dispose que de %s libres.\r\n\r\nVoulez-vous quand même installer ?"},
    {20, "Caption of questions and notices (free space, cancelling, restart, the uninstaller's failures)", "<product>", "<product>", "<product>"},
    {21, "Caption of error messages and refusals", "<product> Setup", "Installation von <product>", "Installation de <product>"},
    {22, "Folder confirmation: the folder exists", "<product> will be installed into the existing folder %s.", "<product> wird in den vorhandenen Ordner %s installiert.", "<product> sera installé dans le dossier existant %s."},
    {23, "Folder confirmation: the folder will be made", "The folder %s will be created.", "Der Ordner %s wird erstellt.", "Le dossier %s sera créé."},
    {24, "Caption of the folder confirmation (buttons \"OK\" and 117)", "Confirm the folder", "Ordner bestätigen", "Confirmer le dossier"},
    {25, "A folder could not be made (followed by the folder and the system's reason)", "Unable to create the folder", "Der Ordner kann nicht erstellt werden:", "Impossible de créer le dossier"},
    {26, "Progress status: the components are registered (after COM servers, type libraries and drivers)", "Registering components...", "Komponenten werden registriert...", "Enregistrement des composants..."},
    {27, "Password page: label of the password field", "Password:", "Kennwort:", "Mot de passe :"},
    {28, "Progress page: question of the cancel button", "Do you want to stop the installation?", "Möchten Sie die Installation abbrechen?", "Voulez-vous arrêter l'installation ?"},
    {29, "Progress status: the files are installed", "Installing the files...", "Die Dateien werden installiert...", "Installation des fichiers..."},
    {30, "Folder refused by the package's folder check (productFlags2 bit 16: non-ASCII folders)", "The folder %s contains characters this product cannot use. Please choose a folder whose path has only ASCII characters.", "Der Ordner %s enthält Zeichen, die dieses Produkt nicht verwenden kann. Bitte wählen Sie einen Ordner, dessen Pfad nur ASCII-Zeichen enthält.", "Le dossier %s contient des caractères que ce produit ne peut pas utiliser. Veuillez choisir un dossier dont le chemin ne contient que des caractères ASCII."},
    {31, "Failure line of a file that could not be written (followed by its path), in Install.log", "Unable to write", "Schreiben nicht möglich:", "Impossible d'écrire"},
    {33, "Name of the uninstaller's shortcut", "Uninstall <product>", "<product> deinstallieren", "Désinstaller <product>"},
    {34, "Uninstaller: completion message", "<product> has been removed from your computer.", "<product> wurde von Ihrem Computer entfernt.", "<product> a été supprimé de votre ordinateur."},
    {35, "Uninstaller: caption of the shared-file question (text 59)", "Remove shared file?", "Gemeinsam genutzte Datei entfernen?", "Supprimer le fichier partagé ?"},
    {36, "Progress status: the last steps", "Completing the installation...", "Die Installation wird abgeschlossen...", "Finalisation de l'installation..."},
    {37, "Question: restart after the installation", "Windows must be restarted to complete the installation of <product>. Do you want to restart now?", "Windows muss neu gestartet werden, um die Installation von <product> abzuschließen. Möchten Sie jetzt neu starten?", "Windows doit être redémarré pour terminer l'installation de <product>. Voulez-vous redémarrer maintenant ?"},
    {38, "Name of a shortcut whose entry names none (the target's file name)", "%s", "%s", "%s"},
    {39, "Progress page: heading", "Please wait while <product> is installed.", "Bitte warten Sie, während <product> installiert wird.", "Veuillez patienter pendant l'installation de <product>."},
    {40, "Question at the end: view the log (its path)", "The installation has finished. Its log was written to:\r\n%s\r\n\r\nDo you want to view it now?", "Die Installation ist beendet. Das Protokoll wurde hier gespeichert:\r\n%s\r\n\r\nMöchten Sie es jetzt ansehen?", "L'installation est terminée. Son journal a été enregistré ici :\r\n%s\r\n\r\nVoulez-vous l'afficher maintenant ?"},
    {41, "Caption of text 40", "Installation log", "Installationsprotokoll", "Journal d'installation"},
    {42, "Summary page: heading; the completion message", "<product> has been installed on your computer.", "<product> wurde auf Ihrem Computer installiert.", "<product> a été installé sur votre ordinateur."},
    {43, "Summary page: title; caption of the completion message; last line of a successful Install.log block", "Installation complete", "Installation abgeschlossen", "Installation terminée"},
    {44, "Licence page: title", "License Agreement", "Lizenzvereinbarung", "Contrat de licence"},
    {45, "Licence page: forward button", "I &Agree", "&Annehmen", "J'&accepte"},
    {46, "Licence page: cancel button", "&Decline", "A&blehnen", "&Refuser"},
    {47, "Licence page: heading", "Please read the license agreement. To install <product>, you must accept it.", "Bitte lesen Sie die Lizenzvereinbarung. Um <product> zu installieren, müssen Sie ihr zustimmen.", "Veuillez lire le contrat de licence. Pour installer <product>, vous devez l'accepter."},
    {48, "Forward button of the language, greeting and readme pages", "&Next >", "&Weiter >", "&Suivant >"},
    {49, "Cancel buttons of pages and messages", "Cancel", "Abbrechen", "Annuler"},
    {50, "Readme page: title", "Read Me", "Liesmich", "Lisez-moi"},
    {51, "Readme page: heading", "Please read the following information about <product>.", "Bitte lesen Sie die folgenden Informationen zu <product>.", "Veuillez lire les informations suivantes sur <product>."},
    {52, "Folder and Start-menu pages: browse button", "B&rowse...", "&Durchsuchen...", "&Parcourir..."},
    {53, "Uninstaller: the question before anything is removed", "Do you want to remove <product> and all of its components from your computer?", "Möchten Sie <product> mit allen Komponenten von Ihrem Computer entfernen?", "Voulez-vous supprimer <product> et tous ses composants de votre ordinateur ?"},
    {54, "Progress page: title; status while file names are hidden", "Installing", "Installation läuft", "Installation en cours"},
    {55, "Uninstaller: caption of its questions and of the progress page", "Uninstall <product>", "<product> deinstallieren", "Désinstaller <product>"},
    {56, "Uninstaller: question before removing a font (its title)", "The font %s is no longer needed by <product>. Do you want to remove it?", "Die Schriftart %s wird von <product> nicht mehr benötigt. Möchten Sie sie entfernen?", "La police %s n'est plus utilisée par <product>. Voulez-vous la supprimer ?"},
    {57, "Uninstaller: caption of text 56", "Remove font?", "Schriftart entfernen?", "Supprimer la police ?"},
    {58, "Uninstaller: failure line of a file it could not remove (followed by its path)", "Unable to remove", "Entfernen nicht möglich:", "Impossible de supprimer"},
    {59, "Uninstaller: question before removing a shared file (its path)", "The shared file\r\n%s\r\nis no longer used by any program. Do you want to remove it?\r\n\r\nIf other programs still need it, they may stop working.", "Die gemeinsam genutzte Datei\r\n%s\r\nwird von keinem Programm mehr verwendet. Möchten Sie sie entfernen?\r\n\r\nWenn andere Programme sie noch benötigen, funktionieren diese möglicherweise nicht mehr.", "Le fichier partagé\r\n%s\r\nn'est plus utilisé par aucun programme. Voulez-vous le supprimer ?\r\n\r\nSi d'autres programmes en ont encore besoin, ils risquent de ne plus fonctionner."},
    {61, "Start-up check: the Windows version is excluded (its name)", "<product> cannot be installed on %s.", "<product> kann nicht unter %s installiert werden.", "<product> ne peut pas être installé sous %s."},
    {62, "Progress status: the package's data is unpacked", "Unpacking the installation data...", "Die Installationsdaten werden entpackt...", "Décompression des données d'installation..."},
    {63, "A licence text of the language, shown before the package's own (empty: none)", "", "", ""},
    {64, "A readme text of the language, shown before the package's own (empty: none)", "", "", ""},
    {65, "Caption of the wizard pages; greeting page title; caption of the running-program question", "<product> Setup", "Installation von <product>", "Installation de <product>"},
    {66, "Folder refused: a network folder (productFlags bit 37)", "<product> cannot be installed into a network folder. Please choose a folder on a local drive.", "<product> kann nicht in einen Netzwerkordner installiert werden. Bitte wählen Sie einen Ordner auf einem lokalen Laufwerk.", "<product> ne peut pas être installé dans un dossier réseau. Veuillez choisir un dossier sur un lecteur local."},
    {67, "Uninstaller status: fonts", "Removing fonts...", "Schriftarten werden entfernt...", "Suppression des polices..."},
    {68, "Uninstaller status: shared files", "Removing shared files...", "Gemeinsam genutzte Dateien werden entfernt...", "Suppression des fichiers partagés..."},
    {69, "Uninstaller status: registry entries", "Removing registry entries...", "Registrierungseinträge werden entfernt...", "Suppression des entrées du registre..."},
    {70, "Uninstaller status: file associations", "Removing file associations...", "Dateizuordnungen werden entfernt...", "Suppression des associations de fichiers..."},
    {71, "Uninstaller: heading of the progress page", "Please wait while <product> is removed.", "Bitte warten Sie, während <product> entfernt wird.", "Veuillez patienter pendant la suppression de <product>."},
    {72, "Question: the earlier installation is older than the package's option version (productFlags bit 26)", "The installed version of <product> is too old for a direct update. Do you want to continue anyway?", "Die installierte Version von <product> ist für eine direkte Aktualisierung zu alt. Möchten Sie trotzdem fortfahren?", "La version installée de <product> est trop ancienne pour une mise à jour directe. Voulez-vous continuer quand même ?"},
    {73, "Folder refused: a test file cannot be written into it", "The folder %s cannot be written to. Please choose another folder or run the installation with administrator rights.", "In den Ordner %s kann nicht geschrieben werden. Bitte wählen Sie einen anderen Ordner oder starten Sie die Installation mit Administratorrechten.", "Impossible d'écrire dans le dossier %s. Veuillez choisir un autre dossier ou lancer l'installation avec des droits d'administrateur."},
    {74, "Uninstaller: question to restart", "Windows must be restarted to finish removing <product>. Do you want to restart now?", "Windows muss neu gestartet werden, um die Deinstallation von <product> abzuschließen. Möchten Sie jetzt neu starten?", "Windows doit être redémarré pour terminer la désinstallation de <product>. Voulez-vous redémarrer maintenant ?"},
    {75, "Password page: caption", "Password", "Kennwort", "Mot de passe"},
    {76, "Password page: heading", "This installation is protected by a password. Please enter it to continue.", "Diese Installation ist durch ein Kennwort geschützt. Bitte geben Sie es ein, um fortzufahren.", "Cette installation est protégée par un mot de passe. Veuillez le saisir pour continuer."},
    {77, "Progress status: one component (a font, package, applet, COM server, type library or driver) being registered; <file> is its name", "Registering <file>...", "<file> wird registriert...", "Enregistrement de <file>..."},
    {78, "Progress status: shortcuts", "Creating shortcuts...", "Verknüpfungen werden erstellt...", "Création des raccourcis..."},
    {79, "Message boxes: Yes button", "&Yes", "&Ja", "&Oui"},
    {80, "Message boxes: No button", "&No", "&Nein", "&Non"},
    {81, "Start-up check: the product needs the other Windows bitness (32 or 64)", "<product> needs %d-bit Windows.", "<product> benötigt ein %d-Bit-Windows.", "<product> nécessite Windows %d bits."},
    {82, "Language page: heading", "Please choose the language of the installation:", "Bitte wählen Sie die Sprache der Installation:", "Veuillez choisir la langue de l'installation :"},
    {83, "Summary page: check box to open the document", "Open the documentation", "Dokumentation öffnen", "Ouvrir la documentation"},
    {84, "Summary page: check box to start the program", "Start <product> now", "<product> jetzt starten", "Lancer <product> maintenant"},
    {85, "Summary page: check box to view Install.log", "View the installation log", "Installationsprotokoll anzeigen", "Afficher le journal d'installation"},
    {86, "Name of the shortcut to Install.log", "<product> installation log", "Installationsprotokoll von <product>", "Journal d'installation de <product>"},
    {87, "Summary page: check box to open the second document", "Open the release notes", "Versionshinweise öffnen", "Ouvrir les notes de version"},
    {88, "Start-menu page: heading; the folder chooser's title", "Choose the Start menu folder for the shortcuts of <product>:", "Wählen Sie den Startmenü-Ordner für die Verknüpfungen von <product>:", "Choisissez le dossier du menu Démarrer pour les raccourcis de <product> :"},
    {89, "Start-menu page: title", "Start Menu Folder", "Startmenü-Ordner", "Dossier du menu Démarrer"},
    {90, "Folder and Start-menu pages: forward button; button to go on over an earlier installation", "&Install", "&Installieren", "&Installer"},
    {91, "Start-up check: another installation is running", "Another installation is already running. Please wait until it has finished and try again.", "Eine andere Installation wird bereits ausgeführt. Bitte warten Sie, bis sie beendet ist, und versuchen Sie es erneut.", "Une autre installation est déjà en cours. Veuillez attendre qu'elle se termine puis réessayer."},
    {92, "Folder page: space line (followed by the needed size)", "Space required:", "Benötigter Speicherplatz:", "Espace nécessaire :"},
    {93, "Folder page: space line (followed by the drive's free size)", "Space available:", "Verfügbarer Speicherplatz:", "Espace disponible :"},
    {94, "Language page: title", "Installation Language", "Installationssprache", "Langue d'installation"},
    {95, "Summary page: forward button", "&Finish", "&Fertig stellen", "&Terminer"},
    {96, "Folder refused: a CD-ROM or read-only drive, or a removable one (productFlags bit 55)", "The drive %s cannot be used for the installation: it is read-only or removable. Please choose a folder on a fixed drive.", "Das Laufwerk %s kann nicht für die Installation verwendet werden, da es schreibgeschützt oder austauschbar ist. Bitte wählen Sie einen Ordner auf einer Festplatte.", "Le lecteur %s ne peut pas être utilisé pour l'installation : il est en lecture seule ou amovible. Veuillez choisir un dossier sur un disque fixe."},
    {97, "Progress status: a system restore point is made", "Creating a system restore point...", "Ein Systemwiederherstellungspunkt wird erstellt...", "Création d'un point de restauration système..."},
    {98, "Notice: the installation was cancelled (caption 111)", "The installation of <product> was cancelled.", "Die Installation von <product> wurde abgebrochen.", "L'installation de <product> a été annulée."},
    {99, "Question: a program to close is running (its name; buttons 100 and 49)", "%s is running. Please close it and choose Retry, or choose Cancel to stop the installation.", "%s wird gerade ausgeführt. Bitte schließen Sie das Programm und wählen Sie „Wiederholen“, oder wählen Sie „Abbrechen“, um die Installation zu beenden.", "%s est en cours d'exécution. Veuillez le fermer puis choisir « Réessayer », ou choisir « Annuler » pour arrêter l'installation."},
    {100, "Message boxes: Retry button", "&Retry", "&Wiederholen", "&Réessayer"},
    {101, "Notice: the removal was cancelled (caption 111)", "The removal of <product> was cancelled.", "Die Deinstallation von <product> wurde abgebrochen.", "La désinstallation de <product> a été annulée."},
    {102, "Password page: a wrong password", "The password is not correct. Please try again.", "Das Kennwort ist falsch. Bitte versuchen Sie es erneut.", "Le mot de passe est incorrect. Veuillez réessayer."},
    {103, "Greeting page: title in the banner style", "Welcome", "Willkommen", "Bienvenue"},
    {104, "Button that starts the earlier installation's uninstaller; the uninstaller's button to go on", "&Uninstall", "&Deinstallieren", "&Désinstaller"},
    {105, "Greeting page: the web link (settings.greetingLinkUrl); its first \"<a>\" becomes the link", "<a>Visit the web site of <product></a>", "<a>Website von <product> besuchen</a>", "<a>Visiter le site web de <product></a>"},
    {106, "Refusal: the earlier installation allows no downgrade below a version (that version)", "A newer version of <product> is installed. It cannot be replaced by a version older than %s.", "Eine neuere Version von <product> ist installiert. Sie kann nicht durch eine Version ersetzt werden, die älter als %s ist.", "Une version plus récente de <product> est installée. Elle ne peut pas être remplacée par une version antérieure à %s."},
    {107, "Uninstaller: a program to close is running (its name; buttons 100 and 49)", "%s is running. Please close it and choose Retry, or choose Cancel to stop the removal.", "%s wird gerade ausgeführt. Bitte schließen Sie das Programm und wählen Sie „Wiederholen“, oder wählen Sie „Abbrechen“, um die Deinstallation zu beenden.", "%s est en cours d'exécution. Veuillez le fermer puis choisir « Réessayer », ou choisir « Annuler » pour arrêter la désinstallation."},
    {108, "Uninstaller status: installed packages", "Removing installed packages...", "Installierte Pakete werden entfernt...", "Suppression des paquets installés..."},
    {109, "Uninstaller: the support offer (buttons 110 and 104)", "Before you remove <product>: is there a problem we can help with? Choose Get Help to contact support, or Uninstall to go on.", "Bevor Sie <product> entfernen: Gibt es ein Problem, bei dem wir helfen können? Wählen Sie „Hilfe holen“, um den Support zu erreichen, oder „Deinstallieren“, um fortzufahren.", "Avant de supprimer <product> : rencontrez-vous un problème pour lequel nous pouvons vous aider ? Choisissez « Obtenir de l'aide » pour contacter l'assistance, ou « Désinstaller » pour continuer."},
    {110, "Uninstaller: caption and first button of the support offer", "Get Help", "Hilfe holen", "Obtenir de l'aide"},
    {111, "Caption of the cancellation notices (texts 98 and 101)", "<product>", "<product>", "<product>"},
    {112, "Start-up check: the master product is missing or too old (its name and version)", "%s %s or later must be installed first.", "%s %s oder neuer muss zuerst installiert werden.", "%s %s ou une version ultérieure doit d'abord être installé."},
    {113, "Progress status: the installation is prepared", "Preparing the installation...", "Die Installation wird vorbereitet...", "Préparation de l'installation..."},
    {114, "Banner title of the banner style (taken as default only when settings.headerTitle is empty)", "<product> Setup", "Installation von <product>", "Installation de <product>"},
    {115, "Message boxes: Yes to all button", "Yes to &All", "Ja, &alle", "Oui pour &tous"},
    {116, "Message boxes: No to all button", "N&o to All", "N&ein, keine", "Non pour t&ous"},
    {117, "Folder confirmation: the button that goes back to the folder page", "&Change", "Ä&ndern", "&Modifier"},
};

// Each entry holds the name the package uses, the English name and the product word used when the
// project has no display name. The order matters: index 0 (English) is the fallback for unknown
// names, and DefaultTextOf maps index 1 to the German strings and index 2 to the French ones, so
// reordering this table would hand out the wrong translation.
constexpr DefaultLanguage kLanguages[] = {
    {"English", "English", "Product"}, {"Deutsch", "German", "Produkt"}, {"Français", "French", "Produit"}};

// Compares case-insensitively, byte by byte, and the lengths must match.
bool SameName(std::string_view a, std::string_view b) {
  // The four-iterator std::equal returns false on different lengths instead of reading past the
  // shorter view.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The cast to unsigned char keeps std::tolower defined for bytes at or above 0x80. In the
    // default "C" locale only ASCII letters fold, so "FRANÇAIS" in UTF-8 does not match
    // "Français", while "french" does match "French".
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The index of a language with defaults named `name` in either form.
std::optional<std::size_t> LanguageIndex(std::string_view name) {
  // Checks each language under both of its names and returns the first hit, e.g. "german" and
  // "DEUTSCH" both give index 1.
  for (std::size_t i = 0; i < std::size(kLanguages); ++i)
    if (SameName(name, kLanguages[i].package_name) || SameName(name, kLanguages[i].english_name)) return i;
  // Any name outside the table, including an empty one, gives no index. Callers here fall back to
  // index 0 with value_or(0).
  return std::nullopt;
}

// Takes the text by value and returns it with every "<product>" replaced by `product`.
std::string WithProduct(std::string text, std::string_view product) {
  // The next search starts just past the inserted product, not at the old position. A product name
  // that itself contains "<product>" is therefore not replaced again and cannot loop forever.
  // Example: "Uninstall <product>" with "Foo" finds the mark at 10, replaces it, and searches
  // again from 13.
  for (std::size_t at = text.find(kProductMark); at != std::string::npos; at = text.find(kProductMark, at + product.size()))
    text.replace(at, kProductMark.size(), product);
  // A text without the mark comes back unchanged.
  return text;
}

// The language names of the project's "language": one name or a list of them.
std::vector<std::string> NamedLanguages(const json& value, Problems& problems) {
  // Names in the project's order, each in its package form, with no two names that SameName treats
  // as equal.
  std::vector<std::string> names;
  // A single value is wrapped in a one-element array, so a string and a list of strings go through
  // the same loop.
  const json list = value.is_array() ? value : json::array({value});
  // A non-array value is reported at "language" and an array entry at "language[i]", so the
  // problem points at the key the user wrote.
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string place = value.is_array() ? "language[" + std::to_string(i) + "]" : "language";
    // Non-strings and empty strings are reported and skipped, so the result may hold fewer names
    // than the input.
    if (!list[i].is_string() || list[i].get<std::string>().empty()) {
      problems.Add(place, "expected a language's name, e.g. \"English\", \"German\" or \"Deutsch\"");
      continue;
    }
    // Known names are turned into the package form, e.g. "German" becomes "Deutsch". Unknown names
    // are kept as written, so a language without defaults can still be named.
    std::string name = PackageLanguageName(list[i].get<std::string>()).value_or(list[i].get<std::string>());
    // Duplicates are found after that conversion, so ["German", "deutsch"] reports the second
    // entry and keeps only "Deutsch".
    if (std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, name); }))
      problems.Add(place, "names the language \"" + name + "\" a second time");
    else
      names.push_back(std::move(name));
  }
  // An empty array is a problem of its own, because the loop above reports nothing for it.
  if (value.is_array() && list.empty()) problems.Add("language", "names no language");
  // The result may be empty even when problems were reported.
  return names;
}

// The text numbers each language of the project's lists gives itself, in the lists' order.
std::vector<std::set<int>> GivenNumbers(const json& project_json) {
  // One set per element of lists.languages, at the same index, so the sets line up with the parsed
  // language list in ApplyLanguages.
  std::vector<std::set<int>> given;
  const json* languages = nullptr;
  // Both "lists" and its "languages" must have the right JSON type; otherwise the lookup stops
  // quietly, since the project's own parsing handles those errors.
  if (auto lists = project_json.find("lists"); lists != project_json.end() && lists->is_object())
    if (auto l = lists->find("languages"); l != lists->end() && l->is_array()) languages = &*l;
  // Without a languages array there are no sets, and the caller pads the result to the number of
  // languages.
  if (!languages) return given;
  for (const json& language : *languages) {
    // The set is added before the type check, so a non-object element still takes its place and
    // later indices do not shift.
    std::set<int>& numbers = given.emplace_back();
    if (!language.is_object()) continue;
    // Only keys of one to five digits count as text numbers. That keeps std::stoi from throwing or
    // overflowing (99999 at most). "07" counts as 7, and keys such as "-1" or "x" are ignored
    // here.
    if (auto texts = language.find("texts"); texts != language.end() && texts->is_object())
      for (const auto& item : texts->items())
        if (!item.key().empty() && item.key().size() <= 5 && item.key().find_first_not_of("0123456789") == std::string::npos)
          numbers.insert(std::stoi(item.key()));
  }
  // A number in a set marks a text the language supplies itself, which ApplyLanguages must not
  // overwrite with a default.
  return given;
}

}  // namespace

// A read-only view of the whole text table, in its number order.
std::span<const DefaultText> DefaultTexts() { return kTexts; }

// A read-only view of the language table, in the index order that DefaultTextOf depends on.
std::span<const DefaultLanguage> DefaultLanguages() { return kLanguages; }

// Gives the package's own name for any known name form, e.g. "french" gives "Français", and
// nullopt for a language that has no defaults.
std::optional<std::string> PackageLanguageName(std::string_view name) {
  // The returned name is a copy of the table's string, so it does not depend on the caller's
  // `name`.
  if (auto i = LanguageIndex(name)) return std::string(kLanguages[*i].package_name);
  return std::nullopt;
}

// Returns the default of text `number` in `language`, or nullptr when the table has no such
// number.
const char* DefaultTextOf(std::string_view language, int number) {
  // A linear search by number, so a lookup does not depend on the table's order.
  const auto text = std::find_if(std::begin(kTexts), std::end(kTexts), [&](const DefaultText& t) { return t.number == number; });
  // nullptr for numbers without an entry, e.g. 32, 60 or anything above 117. Callers that build a
  // std::string from the result must handle this.
  if (text == std::end(kTexts)) return nullptr;
  // Unknown language names take the English text (index 0), just as in ApplyLanguages.
  switch (LanguageIndex(language).value_or(0)) {
    case 1: return text->german;
    case 2: return text->french;
    default: return text->english;
  }
}

// Lists the printf conversions of `text` in order, e.g. "Drive %s does not exist" gives "%s" and
// "%08lx at %d" gives "%x%d". Flags and widths other than digits and 'l' end the scan without a
// match, so "%-5s" and "%f" contribute nothing.
std::string Directives(std::string_view text) {
  std::string out;
  // Stops one byte before the end, because a '%' in the last byte has no conversion letter after
  // it.
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '%') continue;
    // "%%" is a literal percent sign; skipping its second '%' keeps that sign from starting a
    // directive.
    if (text[i + 1] == '%') {
      ++i;
      continue;
    }
    // Digits and 'l' between the '%' and the letter are passed over, and only the letter is
    // recorded.
    std::size_t j = i + 1;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || text[j] == 'l')) ++j;
    // Only d, i, u, x, X and s are recorded; for any other letter the scan just goes on at the
    // next byte.
    if (j < text.size() && std::string_view("diuxXs").find(text[j]) != std::string_view::npos) {
      out += '%';
      out += text[j];
      // Resumes after the conversion letter, so its bytes are not scanned again.
      i = j;
    }
  }
  // Empty when the text holds no recognized conversion, e.g. for "Cancel".
  return out;
}

// Relies on the table's last entry holding the highest number: 117 + 1 gives 118 slots, enough to
// index every default by its number.
int DefaultTextCount() { return std::end(kTexts)[-1].number + 1; }

// Puts the project's languages in order and gives every one of them the same number of texts.
// Unless "defaultTexts" is false, it then fills each text that the project leaves open from the
// defaults, with the product name put in.
void ApplyLanguages(const json& project_json, Project& project, Problems& problems) {
  bool defaults = true;
  if (auto d = project_json.find("defaultTexts"); d != project_json.end()) {
    // A non-boolean value is reported and leaves the defaults switched on.
    if (d->is_boolean()) defaults = d->get<bool>();
    else problems.Add("defaultTexts", "expected true or false");
  }
  // The project's parsed list is changed in place, and its order becomes the package's language
  // order.
  std::vector<mv::Language>& languages = project.lists.Languages;
  std::vector<std::set<int>> given = GivenNumbers(project_json);
  // Pads or cuts the sets to the parsed list's length, so given[i] exists for every language even
  // when the JSON array was missing or shorter.
  given.resize(languages.size());

  // The named languages first, in their order, each with its texts from the lists; then the lists'
  // other languages.
  if (auto named = project_json.find("language"); named != project_json.end()) {
    // Named languages start with no texts and no given numbers until a list language of the same
    // name fills them.
    std::vector<mv::Language> ordered;
    std::vector<std::set<int>> ordered_given;
    for (const std::string& name : NamedLanguages(*named, problems)) {
      ordered.push_back({mv::Utf8ToUtf16(name), {}});
      ordered_given.emplace_back();
    }
    // Fixed before any list language is appended, so the search below looks only at named slots
    // and not at languages moved in earlier in this loop.
    const std::size_t named_count = ordered.size();
    for (std::size_t i = 0; i < languages.size(); ++i) {
      const std::string name = mv::Utf16ToUtf8(languages[i].name);
      // The list's name is turned into the package form before comparing, as the named ones were.
      // A list entry "German" therefore fills the slot named "Deutsch".
      const std::string package_name = PackageLanguageName(name).value_or(name);
      auto slot = std::find_if(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(named_count),
                               [&](const mv::Language& l) { return SameName(mv::Utf16ToUtf8(l.name), package_name); });
      // No named slot matches: the language keeps its own name and texts and goes after the named
      // ones.
      if (slot == ordered.begin() + static_cast<std::ptrdiff_t>(named_count)) {
        ordered.push_back(std::move(languages[i]));
        ordered_given.push_back(std::move(given[i]));
      } else {
        const std::size_t at = static_cast<std::size_t>(slot - ordered.begin());
        // If two list languages match the same slot, the later one's texts take the slot.
        ordered[at].texts = std::move(languages[i].texts);
        ordered_given[at] = std::move(given[i]);
      }
    }
    // `ordered` and `ordered_given` were built in step, so the sets stay aligned with the
    // languages.
    languages = std::move(ordered);
    given = std::move(ordered_given);
  }
  // With defaults on and no language at all, English is added so the package is never built
  // without a language.
  if (defaults && languages.empty()) {
    languages.push_back({u"English", {}});
    given.emplace_back();
  }
  // Every language of a package holds the same number of texts.
  std::size_t count = defaults ? static_cast<std::size_t>(DefaultTextCount()) : 1;
  for (const mv::Language& language : languages) count = std::max(count, language.texts.size());
  // Shorter languages get empty texts at the end, which keeps the number of texts equal across the
  // package.
  for (mv::Language& language : languages) language.texts.resize(count);
  // With defaults off, the texts are only padded, never filled.
  if (!defaults) return;

  // A non-empty display name serves as the product in every language.
  const std::string display_name = mv::Utf16ToUtf8(project.settings.DisplayName);
  for (std::size_t i = 0; i < languages.size(); ++i) {
    mv::Language& language = languages[i];
    const std::string name = mv::Utf16ToUtf8(language.name);
    // With no display name, each language uses its own product word, e.g. "Produkt" for "Deutsch".
    // Languages without defaults use the English "Product".
    const std::string product =
        display_name.empty() ? kLanguages[LanguageIndex(name).value_or(0)].unnamed_product : display_name;
    for (const DefaultText& text : kTexts) {
      // A number the project gives this language is kept as written, even when its text is empty.
      if (given[i].count(text.number)) continue;
      // The banner title's default is skipped when settings.HeaderTitle is set, so that setting
      // takes its place.
      if (text.number == kBannerTitleText && !project.settings.HeaderTitle.empty()) continue;
      // The number comes from the table, so DefaultTextOf always finds it and never returns
      // nullptr here. An unknown language name gets the English string.
      const std::string value = DefaultTextOf(name, text.number);
      // The slot index is the text's number, and it is within range because every language has at
      // least 118 slots. Example: "Deutsch" with no display name turns text 33 into "Produkt
      // deinstallieren".
      language.texts[static_cast<std::size_t>(text.number)] = mv::Utf8ToUtf16(WithProduct(value, product));
    }
  }
}

}  // namespace mvpack

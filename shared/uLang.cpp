// The board's texts: one table of (section, key, English default), the
// loaded texts in the same order, and the fonts of the languages.
#include "shared/uLang.h"

#include <QFont>
#include <QGuiApplication>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cassert>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "shared/uTypes.h"

namespace veltra {

namespace {

// Defaults exactly as the program has always shown them, down to their typos,
// doubled quotes, double blanks and trailing tabs: translators' files are
// made from these.
constexpr TLangText kTexts[] = {
    // Common
    {u"Common", 1, u"Ok"},
    {u"Common", 2, u"Cancel"},
    {u"Common", 4, u"Close"},
    // Messages
    {u"Messages", 100, u"Unable to record a lecture."},
    {u"Messages", 101, u"Unable to record a lecture in dual display mode."},
    {u"Messages", 102, u"Please install Microsoft Windows Media Encoder 9 or a higher version."},
    {u"Messages", 103, u"Do you want to save current lecture?"},
    {u"Messages", 104, u"Do you want to play the recorded lecture?"},
    {u"Messages", 105, u"Existing file name, overwrite?"},
    {u"Messages", 106, u"Do you want to delete the clipart folder?"},
    {u"Messages", 107, u"Unable to delete the clipart folder."},
    {u"Messages", 108, u"Designated file folder does not exist."},
    {u"Messages", 109, u"Designated file folder does not exist."},
    {u"Messages", 110, u"Clipart folder name or directory is not filled in."},
    {u"Messages", 111, u"Folder for saving note is not designated."},
    {u"Messages", 112, u"Characters such as \\ / ; * ? \"\" < > | can not be used for folder naming."},
    {u"Messages", 120, u"Do you want to start recording lecture?"},
    {u"Messages", 121, u"Do you want to delete all?"},
    {u"Messages", 122, u"Do you want to delete the selected notes?"},
    {u"Messages", 123, u"Notes are not selected."},
    {u"Messages", 124, u"Unable to delete all notes.\t"},
    {u"Messages", 126, u"Out of magnifying range!"},
    {u"Messages", 130, u"Background image file does not exit in the designated folder."},
    {u"Messages", 131, u"Delete All notes?"},
    {u"Messages", 132, u"Logo image file does not exit in the designated folder."},
    {u"Messages", 133, u"Expanded display on your PC is detected, unable to record lecture."},
    {u"Messages", 135, u"Do you want to continue region capture?"},
    {u"Messages", 137, u"Problem happens in video device setting."},
    {u"Messages", 138, u"Do you want to start audio recording?"},
    {u"Messages", 139, u"Unable to start lecture recording."},
    {u"Messages", 140, u"Do you want to start video recording?"},
    {u"Messages", 141, u"Can not find audio device."},
    {u"Messages", 142, u"Can not find video device."},
    {u"Messages", 143, u"Minimum scale, can not scale down anymore."},
    {u"Messages", 146, u"Do you want to change the order of notes?"},
    {u"Messages", 147, u"Sound Card configuration is not set properly or Microphone Jack is not connected."},
    {u"Messages", 148, u"Microphone configuration is not set properly or Microphone Jack is not connected."},
    {u"Messages", 152, u"Do you want to set the selected image as background for new note?"},
    {u"Messages", 156,
     u"This VLT file is not compatible one at current ver. Will you upgrade project file? It can not be put "
     u"back after upgrading."},
    {u"Messages", 157, u"New ver. was detected. Will you upgrade now?"},
    {u"Messages", 158, u"Will you upgrade now?"},
    {u"Messages", 160, u"Invalide server property."},
    {u"Messages", 161, u"Can not find server."},
    {u"Messages", 162, u"Uploading is finished."},
    {u"Messages", 163, u"The ID is not registered or the ID, Password are wrong."},
    {u"Messages", 164, u"ID or Password is not input."},
    {u"Messages", 166, u"The selected profile is not for DV camera. Video recording cannot be available."},
    {u"Messages", 167, u"The selected profile is only for DV camera. Video recording cannot be available."},
    {u"Messages", 168, u"Lecture was stopped temporarily."},
    {u"Messages", 169, u"If you continue lecture, select \"Yes\", if you finish it, select \"No\"."},
    {u"Messages", 170, u"It is under transmitting the contents, Will you do  cancel?"},
    {u"Messages", 171, u"Designating profile was wrong, it cannot be recorded."},
    {u"Messages", 172, u"The file cannot be opened: its contents would take more than %s of disk space."},
    {u"Messages", 173, u"The file cannot be opened: it holds more than %s files."},
    {u"Messages", 174, u"The file cannot be opened: one of its pages is a picture too large for the board."},
    {u"Messages", 175, u"The file cannot be opened: its contents need %s of disk space, and less is free."},
    {u"Messages", 185, u"The picture cannot be inserted: it cannot be read as a picture or kept with the document."},
    {u"Messages", 186, u"The picture cannot be inserted: it is too large for the board."},
    {u"Messages", 187, u"A recording of %s, %s long, was interrupted. Recover it?"},
    {u"Messages", 188, u"Keep the interrupted recording to be offered again at the next start? \"No\" deletes it."},
    {u"Messages", 189, u"The recording was recovered and saved as %s."},
    {u"Messages", 190, u"The interrupted recording could not be recovered: %s. It is kept and offered again at the next start."},
    {u"Messages", 191, u"Little disk space is left: about %d minutes of recording."},
    {u"Messages", 192, u"The microphone was lost. The recording goes on with silence until it comes back."},
    {u"Messages", 193, u"The camera was lost. The recording goes on with its last picture until it comes back."},
    {u"Messages", 194, u"The microphone is back: the recording takes its sound again."},
    {u"Messages", 195, u"The camera is back: the recording takes its picture again."},
    {u"Messages", 196, u"The recording stopped by itself: %s. What was recorded was saved as %s."},
    {u"Messages", 197, u"The recording stopped by itself: %s. What was recorded could not be saved; it is kept and offered again at the next start."},
    {u"Messages", 198, u"The contents file could not be saved in %s: %s. It was saved as %s."},
    {u"Messages", 199, u"The contents file could not be saved: %s. The recording is kept and offered again at the next start."},
    {u"Messages", 240, u"The virtual keyboard cannot be shown: the on-screen keyboard program \"%s\" is not installed."},
    {u"Messages", 241, u"The virtual keyboard cannot be shown: the on-screen keyboard program \"%s\" did not start."},
    {u"Messages", 242, u"No program on this computer could play the recording. It is saved as:"},
    {u"Messages", 243, u"Do you want to see it in its folder?"},
    {u"Messages", 244, u"The folder could not be opened either. The recording is saved as:"},
    {u"Messages", 245, u"The player could not be started. The lecture is saved as:"},
    {u"Messages", 246, u"The lecture is still being recorded. Do you want to save the recording before Veltra closes?"},
    {u"Messages", 247, u"\"Yes\" saves it as a contents file, \"No\" throws it away, \"Cancel\" goes on recording."},
    {u"Messages", 260, u"No printer is installed. Add a printer in the system's printer settings, then print again."},
    {u"Messages", 261, u"The notes could not be saved: %s."},
    {u"Messages", 262, u"The notes could not be printed: %s. The pages before it were printed."},
    {u"Messages", 263, u"The PDF file could not be made: %s. No file was written, and an earlier file of that name is unchanged."},
    {u"Messages", 264, u"The picture %s cannot be read."},
    {u"Messages", 265, u"\"Yes\" finishes the video file of the screen, \"No\" throws it away, \"Cancel\" goes on recording."},
    {u"Messages", 280, u"The upload failed: the connection to the server was lost."},
    {u"Messages", 281, u"The upload failed: the server did not confirm that it received the file."},
    {u"Messages", 282, u"The upload failed: the contents file cannot be read."},
    {u"Messages", 283, u"The text is too long to be sent: the ID with the passcode, or the file name with the title and the description, may have at most 254 characters."},
    {u"Messages", 284, u"Choose a subject first."},
    {u"Messages", 285, u"Files of 2 GB or more cannot be uploaded."},
    {u"Messages", 286, u"Version %s is available. Ask the person who looks after this computer to install it."},
    {u"Messages", 290, u"The server stopped in the middle of a message, so the connection was closed. Log in again to go on."},
    {u"Messages", 320, u"Insert and capture more"},
    {u"Messages", 321, u"Insert and return to the board"},
    {u"Messages", 322, u"Discard and stay on the desktop"},
    {u"Messages", 323, u"The screen could not be captured: the display gave no picture of it. Nothing was added."},
    {u"Messages", 324, u"The captured picture could not be written to %s. Nothing was added."},
    {u"Messages", 300, u"The folder %s does not exist. Do you want to make it?"},
    {u"Messages", 301, u"The notes were saved in the folder %s."},
    {u"Messages", 302, u"The notes were saved as the PDF file %s."},
    // Add Gallery
    {u"Add Gallery", 200, u"Add Clipart Folder"},
    {u"Add Gallery", 201, u"Clipart Folder Name"},
    {u"Add Gallery", 202, u"Directory"},
    // Config
    {u"Config", 300, u"Configuration"},
    {u"Config", 301, u"Folder"},
    {u"Config", 302, u"Project file folder"},
    {u"Config", 303, u"Where"},
    {u"Config", 312, u"Note"},
    {u"Config", 313, u"Note"},
    {u"Config", 314, u"Note color"},
    {u"Config", 315, u"Dual display"},
    {u"Config", 316, u"Dual display Mode"},
    {u"Config", 317, u"Select dual display mode"},
    {u"Config", 318, u"This function will be activated after restarting Veltra."},
    {u"Config", 319, u"Record"},
    {u"Config", 320, u"Set recording"},
    {u"Config", 321, u"Where"},
    {u"Config", 322, u"Naming file before recording."},
    {u"Config", 323, u"Information"},
    {u"Config", 324, u"Volume"},
    {u"Config", 325, u"Volume"},
    {u"Config", 326, u"Sound volume"},
    {u"Config", 327, u"Mic volume"},
    {u"Config", 328, u"New version is detected."},
    {u"Config", 329, u"This program is the last version."},
    {u"Config", 330, u"Update"},
    {u"Config", 331, u"Show confirm message before recording."},
    {u"Config", 332, u"Option"},
    {u"Config", 333, u"Eraser"},
    {u"Config", 334, u"Show confirm message before erasing all."},
    {u"Config", 335, u"Toolbar position"},
    {u"Config", 336, u"Top"},
    {u"Config", 337, u"Bottom"},
    {u"Config", 338, u"Left"},
    {u"Config", 339, u"Right"},
    {u"Config", 340, u"Floating"},
    {u"Config", 341, u"Storing toolbar position when Veltra is finished."},
    {u"Config", 342, u"Pen"},
    {u"Config", 343, u"Pen thickness setting"},
    {u"Config", 344, u"Thinest Pen"},
    {u"Config", 345, u"Thin Pen"},
    {u"Config", 346, u"Middle Pen"},
    {u"Config", 347, u"Thick Pen"},
    {u"Config", 350, u"Background Image Selection"},
    {u"Config", 351, u"Background Transparency\t"},
    {u"Config", 352, u"Logo Selection"},
    {u"Config", 353, u"Logo position"},
    {u"Config", 354, u"Logo Transparency"},
    {u"Config", 355, u"Recording Type"},
    {u"Config", 356, u"Video Recording"},
    {u"Config", 357, u"Audio Recording"},
    {u"Config", 358, u"Screen Recording"},
    {u"Config", 359, u"Select when recording"},
    {u"Config", 360, u"Video Device"},
    {u"Config", 361, u"Input"},
    {u"Config", 362, u"Video Profile"},
    {u"Config", 363, u"Audio Device"},
    {u"Config", 364, u"Audio Profile"},
    {u"Config", 365, u"Position of Video Window"},
    {u"Config", 366, u"Upper Left"},
    {u"Config", 367, u"Lower Left"},
    {u"Config", 368, u"Upper Right"},
    {u"Config", 369, u"Lower Right"},
    {u"Config", 373, u"Document Importing Window"},
    {u"Config", 374, u"Show \"\"How to import\"\" window"},
    {u"Config", 375, u"Upload contents"},
    {u"Config", 376, u"Server property"},
    {u"Config", 377, u"Server IP"},
    {u"Config", 378, u"Port"},
    {u"Config", 379, u""},
    {u"Config", 380, u""},
    {u"Config", 381, u""},
    {u"Config", 382, u""},
    {u"Config", 386, u"Gesture"},
    {u"Config", 387, u"Blackboard Color"},
    // Clipart
    {u"Clipart", 400, u"Clipart"},
    {u"Clipart", 401, u"Clipart"},
    {u"Clipart", 402, u"Preview"},
    {u"Clipart", 403, u"Add"},
    {u"Clipart", 404, u"Delete"},
    {u"Clipart", 405, u"Set background"},
    // Note List
    {u"Note List", 500, u"View note list"},
    {u"Note List", 501, u"Delete"},
    // Print
    {u"Print", 600, u"Print note"},
    {u"Print", 601, u"Print"},
    {u"Print", 602, u"Printer"},
    {u"Print", 603, u"Print current note"},
    {u"Print", 604, u"Print all"},
    {u"Print", 605, u"Select notes"},
    {u"Print", 606, u"PDF file (no printer is installed)"},
    // Save Note
    {u"Save Note", 700, u"Save note"},
    {u"Save Note", 701, u"Where"},
    {u"Save Note", 702, u"Name"},
    {u"Save Note", 703, u"Format"},
    {u"Save Note", 704, u"BMP"},
    {u"Save Note", 705, u"PNG"},
    {u"Save Note", 706, u"JPG"},
    {u"Save Note", 707, u"Select notes"},
    {u"Save Note", 708, u"Current note"},
    {u"Save Note", 709, u"All"},
    {u"Save Note", 710, u"PDF"},
    // Menu
    {u"Menu", 800, u"New lecture"},
    {u"Menu", 801, u"Open project"},
    {u"Menu", 802, u"Save project"},
    {u"Menu", 803, u"Save project as"},
    {u"Menu", 804, u"Save Note"},
    {u"Menu", 805, u"Print Note"},
    {u"Menu", 806, u"Tools"},
    {u"Menu", 8061, u"Spotlight"},
    {u"Menu", 8062, u"Virtual keyboard"},
    {u"Menu", 8063, u"Blind"},
    {u"Menu", 807, u"Toolbar position"},
    {u"Menu", 8071, u"Left"},
    {u"Menu", 8072, u"Right"},
    {u"Menu", 8073, u"Top"},
    {u"Menu", 8074, u"Bottom"},
    {u"Menu", 8075, u"Floating"},
    {u"Menu", 808, u""},
    {u"Menu", 810, u"Confirguration"},
    {u"Menu", 811, u"Quit Veltra"},
    {u"Menu", 812, u"Upload contents"},
    {u"Menu", 813, u"Multi User"},
    {u"Menu", 814, u"2 User"},
    {u"Menu", 815, u"3 User"},
    {u"Menu", 816, u"4 User"},
    {u"Menu", 817, u"Select Language"},
    {u"Menu", 818, u"Gesture Mode"},
    // Hint
    {u"Hint", 900, u"New note"},
    {u"Hint", 901, u"New note"},
    {u"Hint", 902, u"Screen Capture"},
    {u"Hint", 903, u"Clipart"},
    {u"Hint", 904, u"Importing Document"},
    {u"Hint", 905, u"Black"},
    {u"Hint", 906, u"Maroon"},
    {u"Hint", 907, u"Green"},
    {u"Hint", 908, u"Olive"},
    {u"Hint", 909, u"Navy"},
    {u"Hint", 910, u"Purple"},
    {u"Hint", 911, u"Teal"},
    {u"Hint", 912, u"Gray"},
    {u"Hint", 913, u"Silver"},
    {u"Hint", 914, u"Red"},
    {u"Hint", 915, u"Green"},
    {u"Hint", 916, u"Yellow"},
    {u"Hint", 917, u"Blue"},
    {u"Hint", 918, u"Fuchsia"},
    {u"Hint", 919, u"Aqua"},
    {u"Hint", 920, u"White"},
    {u"Hint", 921, u"Pen Thickness"},
    {u"Hint", 922, u"Highlight Mode"},
    {u"Hint", 923, u"Pen Thickness"},
    {u"Hint", 924, u"Line"},
    {u"Hint", 925, u"Empty Rectangle"},
    {u"Hint", 926, u"Filled Rectangle"},
    {u"Hint", 927, u"Empty Circle"},
    {u"Hint", 928, u"Filled Circle"},
    {u"Hint", 929, u"Bi-Directional Arrow"},
    {u"Hint", 930, u"Uni-Directional Arrow"},
    {u"Hint", 931, u"Erase all"},
    {u"Hint", 932, u"Erase Object"},
    {u"Hint", 933, u"Erase Region"},
    {u"Hint", 934, u"Previous Note"},
    {u"Hint", 935, u"Next Note"},
    {u"Hint", 936, u"Select Object"},
    {u"Hint", 937, u"View Note List"},
    {u"Hint", 938, u"Recording"},
    {u"Hint", 939, u"Pause"},
    {u"Hint", 940, u"Stop"},
    {u"Hint", 941, u"Magnifier"},
    {u"Hint", 942, u"100%"},
    {u"Hint", 943, u"200%"},
    {u"Hint", 944, u"300%"},
    {u"Hint", 945, u"400%"},
    {u"Hint", 946, u"Blackboard"},
    {u"Hint", 947, u"Music note"},
    {u"Hint", 948, u"English note"},
    {u"Hint", 949, u"Manuscript note"},
    {u"Hint", 950, u"Graph note"},
    {u"Hint", 951, u"Window mode"},
    {u"Hint", 952, u"Magnifying selected region"},
    {u"Hint", 953, u"Auto pen color"},
    {u"Hint", 954, u"Region Capture"},
    {u"Hint", 955, u"Magnifying"},
    {u"Hint", 956, u"Reduction"},
    {u"Hint", 957, u"Importing image"},
    {u"Hint", 958, u"Writing Mode"},
    {u"Hint", 959, u"Brush Pen"},
    {u"Hint", 960, u"Note Expansion"},
    {u"Hint", 961, u"Intelligente Mode"},
    {u"Hint", 962, u"Eraser"},
    {u"Hint", 963, u"Pen Color"},
    {u"Hint", 964, u"Unable to expand note"},
    {u"Hint", 965, u"Drawing Tools"},
    {u"Hint", 966, u"Note, Image & Document"},
    {u"Hint", 967, u"Magnifier"},
    {u"Hint", 968, u"Recording"},
    {u"Hint", 969, u"Eraser"},
    {u"Hint", 970, u"Pen Color & Thickness"},
    {u"Hint", 971, u"Mode Change"},
    {u"Hint", 972, u""},
    {u"Hint", 973, u""},
    {u"Hint", 974, u""},
    {u"Hint", 975, u"Undo"},
    {u"Hint", 976, u"Redo"},
    {u"Hint", 977, u"Smart Figure"},
    // Progress
    {u"Progress", 1100, u"Progress status"},
    {u"Progress", 1101, u"Updating.."},
    {u"Progress", 1103, u"Saving.."},
    {u"Progress", 1104, u"Opening.."},
    // Spot
    {u"Spot", 1200, u"Circle"},
    {u"Spot", 1201, u"Rectangle"},
    {u"Spot", 1202, u"Small"},
    {u"Spot", 1203, u"Medium"},
    {u"Spot", 1204, u"Large"},
    {u"Spot", 1205, u"Transparency 0%"},
    {u"Spot", 1206, u"Transparency 10%"},
    {u"Spot", 1207, u"Transparency 20%"},
    {u"Spot", 1208, u"Transparency 30%"},
    // Popup
    {u"Popup", 1300, u"Cut"},
    {u"Popup", 1301, u"Copy"},
    {u"Popup", 1302, u"Paste"},
    {u"Popup", 1303, u"Delete"},
    {u"Popup", 1304, u"Select all"},
    {u"Popup", 1305, u""},
    {u"Popup", 1306, u""},
    {u"Popup", 1307, u""},
    {u"Popup", 1308, u""},
    {u"Popup", 1309, u"Return to Initial Shape"},
    {u"Popup", 1310, u"Bring to Front"},
    {u"Popup", 1311, u"Send to Back"},
    {u"Popup", 1312, u"Bring Forward"},
    {u"Popup", 1313, u"Send Backward"},
    {u"Popup", 1314, u"Group"},
    {u"Popup", 1315, u"Ungroup"},
    // Import
    {u"Import", 1400, u"Importing document"},
    {u"Import", 1401, u"Selected document"},
    {u"Import", 1402, u"Number of pages"},
    {u"Import", 1403, u"Selected page range"},
    {u"Import", 1404, u"Office documents are imported with LibreOffice, which is not installed on this computer. Nothing was imported."},
    {u"Import", 1405, u"The document could not be read. Nothing was imported."},
    {u"Import", 1406, u"PDF documents are read with Ghostscript, which is not installed on this computer. Nothing was imported."},
    {u"Import", 1407, u"The document took too long to convert and was given up. Nothing was imported."},
    {u"Import", 1408, u"The pages could not be saved. Nothing was imported."},
    {u"Import", 1409, u"The import was stopped after %1 of %2 pages. Keep the pages imported so far?"},
    {u"Import", 1410, u"Not enough free disk space: the import stopped after %1 of %2 pages. Keep the pages imported so far?"},
    {u"Import", 1411, u"Not enough free disk space to import the document. Nothing was imported."},
    {u"Import", 1412, u"Page %1 is very large (%2 x %3 inches): it was imported at %4 dots per inch."},
    {u"Import", 1413, u"A document is being imported. Wait until it is done, or cancel it."},
    {u"Import", 1414, u"Only %1 of the %2 pages could be printed (not enough free disk space or a printing error)."},
    {u"Import", 1415, u"Page %1 is too large to import (%2 x %3 inches): it was left out."},
    {u"Import", 1416, u"%1 pages are too large to import and were left out, the first of them page %2 (%3 x %4 inches)."},
    {u"Import", 1417, u"Page %1 is too large to import (%2 x %3 inches). Nothing was imported."},
    // NotePreview
    {u"NotePreview", 1600, u"Preview"},
    // SelRecType
    {u"SelRecType", 1700, u"Recording Type"},
    {u"SelRecType", 1701, u"Audio Recording"},
    {u"SelRecType", 1702, u"Video Recording"},
    {u"SelRecType", 1703, u"Screen Recording"},
    {u"SelRecType", 1704, u"Test"},
    {u"SelRecType", 1705, u"Stop Test"},
    {u"SelRecType", 1706, u"Camera Test"},
    {u"SelRecType", 1707, u"Camera"},
    {u"SelRecType", 1709, u"Microphone Test"},
    {u"SelRecType", 1710, u"Microphone"},
    // ShowImportMsg
    {u"ShowImportMsg", 1900, u"How to Import Document"},
    {u"ShowImportMsg", 1901, u"Do not Show Again"},
    // TiffImport
    {u"TiffImport", 2000, u"Import Document"},
    {u"TiffImport", 2001, u"Importing Document"},
    {u"TiffImport", 2003, u"Please check direction of document."},
    {u"TiffImport", 2004, u"90 degree Rotation (It will be also applied to other note)"},
    {u"TiffImport", 2005, u"Import"},
    {u"TiffImport", 2006, u"Loading Document"},
    // Upload
    {u"Upload", 2200, u"Remote Transmission"},
    {u"Upload", 2201, u"Login information"},
    {u"Upload", 2202, u"ID"},
    {u"Upload", 2203, u"Passcode"},
    {u"Upload", 2204, u"Login information"},
    {u"Upload", 2205, u"Logout"},
    {u"Upload", 2206, u"Transmission information"},
    {u"Upload", 2207, u"Name of contents"},
    {u"Upload", 2208, u"Name of subject"},
    {u"Upload", 2209, u"Name"},
    {u"Upload", 2210, u"Description"},
    {u"Upload", 2211, u"Transmission information"},
    {u"Upload", 2212, u"Connected"},
    {u"Upload", 2213, u"Not connected"},
    {u"Upload", 2214, u"On transmission"},
    {u"Upload", 2215, u"Speed"},
    {u"Upload", 2216, u"Remaining time"},
    {u"Upload", 2217, u"Save ID"},
    {u"Upload", 2218, u"Welcome %s"},
};

// The count comes from the array itself, so LanguageTexts cannot hand out a length that differs
// from the table. It includes the rows whose default is an empty string, such as Config 379 to
// 382; an empty text is still a row with its own key.
constexpr std::size_t kTextCount = std::size(kTexts);
// Adding or removing a row stops the build until this number is changed with it, so no row gets
// lost or doubled unnoticed. It checks the count alone: a changed key, a repeated pair of section
// and key or a swapped order passes.
static_assert(kTextCount == 391);

// A value is read into a buffer of 2048 characters, the last one the end
// mark, so longer values are cut to this length.
constexpr std::size_t kMaxTextLength = 2047;

// The one set of loaded texts that LoadLanguage fills and Lang reads. Both go through this
// function, so a load is seen by every later Lang call without an object being passed around.
TLanguageTexts& Loaded() {
  // Being a static inside the function, the object is built from kTexts at the first call. Code
  // that asks for a text before any LoadLanguage therefore still finds an object made from the
  // table. C++ makes this construction happen once even when threads race for it, but nothing here
  // locks the loads and reads that follow.
  static TLanguageTexts texts(kTexts);
  return texts;
}

}  // namespace

// Gives code outside this unit read access to the table, which has internal linkage. The rows come
// in table order, which is not sorted by key: in Messages, 320 to 324 stand before 300 to 302. A
// caller that needs ascending keys has to sort, and a binary search by key would miss rows.
std::span<const TLangText> LanguageTexts() {
  // The span only points at the table and owns nothing. As kTexts is a constant of static storage,
  // the span stays valid for the whole run and may be kept or copied freely.
  return {kTexts, kTextCount};
}

// Builds the name relative to the program folder, with a forward slash as separator. The file is
// chosen by the code that LanguageCode gives and not by the number, so ids that share a code share
// one file. LanguageAvailable compares this exact result, so a change of folder name, extension or
// letter case here has to be made there too.
std::u16string LanguageFileName(int languageId) {
  // The code is turned into a string first because the standard's operator+ for strings joins
  // strings and character pointers, while a string view is not accepted by it before C++26.
  return u"Language/" + std::u16string(LanguageCode(languageId)) + u".lng";
}

// The short form for normal use: it takes the folder of the running program and leaves the work to
// the overload with two parameters, so both ways of loading follow the same rules for a missing
// file and for the length limit.
void LoadLanguage(int languageId) {
  LoadLanguage(languageId, platform::ProgramFolder());
}

// Looks the file up below the given folder and returns its path as found there. LanguageAvailable
// takes an empty path to mean that there is no such file, and LoadLanguage passes the path on
// without checking it, so a caller that opens the file itself should test for empty first.
std::filesystem::path FindLanguageFile(int languageId, const std::filesystem::path& programFolder) {
  // "language/enu.LNG" counts as well.
  return FindWithoutCase(programFolder, LanguageFileName(languageId));
}

// Tells whether a language can be offered for choice. It looks only for the presence of the file
// and does not read it, so a file that exists but holds few or no texts still counts as available.
bool LanguageAvailable(int languageId, const std::filesystem::path& programFolder) {
  // English needs no file, because its texts are the defaults in kTexts. The name is compared
  // instead of the id, so every id whose code is ENU passes. As this test comes first, the disk is
  // not searched for those ids.
  return LanguageFileName(languageId) == u"Language/ENU.lng" || !FindLanguageFile(languageId, programFolder).empty();
}

// Fills the shared texts from the language's file, with the folder given by the caller. It touches
// neither the reading order nor the fonts: those are applied by ApplyReadingOrder and SetFormFont,
// which have to be called separately when the language changes while windows are open.
void LoadLanguage(int languageId, const std::filesystem::path& programFolder) {
  // A missing file reads as an empty one, so every text takes its English
  // default.
  Loaded().Load(FindLanguageFile(languageId, programFolder), languageId, kMaxTextLength);
}

// Looks up one text by section and key together. The key alone is not enough, since sections reuse
// numbers: 320 is "Insert and capture more" in Messages but "Set recording" in Config.
// Placeholders are not filled in here, and the table has two styles, %s and %d in Messages and %1,
// %2 and so on in Import, so the caller must use the formatting that fits the text.
const std::u16string& Lang(std::u16string_view section, int key) {
  // Catches a mistyped section or key during development: IndexOf gives a negative number for a
  // pair that is not in the table. The string after && is always true and is there to appear in
  // the failure message. With NDEBUG defined the whole check disappears, so it must not contain
  // anything the program depends on.
  assert(Loaded().IndexOf(section, key) >= 0 && "a text that is not in the table");
  // The text is handed out as a reference and not as a copy. A caller that wants to keep the
  // wording across a later LoadLanguage should copy the string instead of holding the reference.
  return Loaded().Text(section, key);
}

// Decides the direction from the id alone, without looking at a file or at the loaded texts.
// ApplyReadingOrder and FormFontFor both ask this function, so the application's direction and the
// direction in a form's font row agree for the same id.
bool IsRightToLeftLanguage(int languageId) {
  // The primary language is the low ten bits of the id: 0x01 Arabic of every
  // region (2049 Iraq, 3073 Egypt, ...), 0x29 Farsi.
  const int primary = languageId & 0x3FF;
  // For 2049, 2049 & 0x3FF is 1, and for 1065 it is 41, which is 0x29, so both give true; 1033
  // gives 9 and is left to right. The test for a positive id is needed because masking drops the
  // sign: -1023 also has 1 in its low ten bits and would otherwise count as Arabic.
  return languageId > 0 && (primary == 0x01 || primary == 0x29);
}

// Sets the direction for the whole application, which widgets without a direction of their own
// take over. ApplyFormFont can set it on a single form as well, and a direction set on a widget
// takes precedence over this one.
void ApplyReadingOrder(int languageId) {
  // Both directions are set explicitly, so changing from Arabic back to English turns the layout
  // round again. Setting only right to left would leave the application mirrored after such a
  // change.
  QGuiApplication::setLayoutDirection(IsRightToLeftLanguage(languageId) ? Qt::RightToLeft : Qt::LeftToRight);
}

// Picks the font row for a language: family, point size, a number that ApplyFormFont does not
// read, and whether the form runs right to left. Any id gets a row, an unknown one through the
// default, so callers need no check for a missing font.
TFormFont FormFontFor(int languageId) {
  // Every Arabic region reads the Arabic file, so it reads right to left
  // like it; only 1025 and 1065 had their own row.
  if (IsRightToLeftLanguage(languageId)) return {u"Tahoma", 8, 1, true};
  // The right-to-left ids have already returned above, so no case for 1025 or 1065 is needed here,
  // and one added for them would not be reached. These cases match whole ids and not primary
  // languages, so a new region has to be listed by its own number.
  switch (languageId) {
    // Apart from 1042, which is Korean, the ids of this group are English of different regions:
    // their low ten bits are 9, as in 2057 = 2048 + 9. An English id that is not listed, such as
    // 14345, takes the default row, which has the same family and size and differs only in the
    // third value.
    case 1033:
    case 1042:
    case 2057:
    case 3081:
    case 4105:
    case 5129:
    case 6153:
    case 7177:
    case 8201:
    case 9225:
    case 10249:
    case 11273:
    case 12297:
    case 13321:
    case 16393:
    case 17417:
    case 18441:
      return {u"Tahoma", 8, 0, false};
    // Japanese gets 9 points where the Tahoma rows have 8. The family must stay spelled exactly
    // like this, because FontFamiliesFor compares it letter by letter to choose the replacement
    // fonts.
    case 1041:
      return {u"MS UI Gothic", 9, 128, false};
    // Both ids have 4, Chinese, in their low ten bits. The lower-case name matters:
    // FontFamiliesFor looks for "simsun", and "SimSun" would get the general replacements instead
    // of the Chinese ones. Other Chinese ids, such as 1028, fall to the default row.
    case 2052:
    case 4100:
      return {u"simsun", 9, 1, false};
    default:
      return {u"Tahoma", 8, 1, false};
  }
}

// Returns the families in order of preference, for QFont::setFamilies. The list is never empty and
// the requested family always comes first; the overload with a language relies on this when it
// inserts at the second place.
std::vector<std::u16string> FontFamiliesFor(std::u16string_view family) {
  // The Windows families are tried first, then the installed families that
  // stand in for them.
  std::vector<std::u16string> families{std::u16string(family)};
  // The comparison is exact, case included. An unknown family is no error: it goes to the last
  // branch and gets the general replacements after its own name.
  if (family == u"MS UI Gothic") {
    families.insert(families.end(), {u"Noto Sans CJK JP", u"DejaVu Sans"});
  } else if (family == u"simsun") {
    // The serif face comes before the sans one for this family, and DejaVu Sans comes last, so
    // that characters are taken from the Chinese fonts as long as those have them.
    families.insert(families.end(), {u"Noto Serif CJK SC", u"Noto Sans CJK SC", u"DejaVu Sans"});
  } else {
    // Here DejaVu Sans comes before the CJK font, so Latin letters do not come from Noto Sans CJK
    // KR when both are installed. The CJK font then serves for the characters DejaVu Sans lacks.
    families.insert(families.end(), {u"DejaVu Sans", u"Noto Sans CJK KR"});
  }
  return families;
}

// Starts from the list for the family and adds the CJK font of the language's region where it is
// missing. With Tahoma and the code CHT, the list Tahoma, DejaVu Sans, Noto Sans CJK KR becomes
// Tahoma, Noto Sans CJK TC, DejaVu Sans, Noto Sans CJK KR. Without the addition, Chinese text
// could be drawn in the Korean forms.
std::vector<std::u16string> FontFamiliesFor(std::u16string_view family, int languageId) {
  std::vector<std::u16string> families = FontFamiliesFor(family);
  // The CJK fonts hold the characters of all four regions, drawn in the
  // forms of one; a text takes the region's own forms.
  const std::u16string_view code = LanguageCode(languageId);
  // Stays empty for codes other than the four below, and an empty name means that the family's
  // list is returned unchanged. The view points at string literals, so it needs no storage of its
  // own.
  std::u16string_view regional;
  if (code == u"CHT")
    regional = u"Noto Sans CJK TC";
  else if (code == u"CHS")
    regional = u"Noto Sans CJK SC";
  else if (code == u"JPN")
    regional = u"Noto Sans CJK JP";
  else if (code == u"KOR")
    regional = u"Noto Sans CJK KR";
  // A regional font already in the list is neither doubled nor moved: for Tahoma and KOR, Noto
  // Sans CJK KR stays third, and for simsun and CHS the serif face keeps its place before Noto
  // Sans CJK SC. A new one goes in right behind the requested family, which is still tried first,
  // and ahead of the other replacements.
  if (!regional.empty() && std::find(families.begin(), families.end(), regional) == families.end())
    families.insert(families.begin() + 1, std::u16string(regional));
  return families;
}

// Applies a font row to one form. The form must not be null, as it is used at once without a
// check; SetFormFont does that check for its callers. The language is passed besides the row
// because the row does not tell the region: several languages share Tahoma but need different CJK
// fonts.
void ApplyFormFont(QWidget* form, const TFormFont& f, int languageId) {
  // Starting from the form's present font keeps properties such as bold or italic; only the
  // families and the size are replaced below. A font built from scratch would lose them.
  QFont font = form->font();
  QStringList families;
  for (const auto& family : FontFamiliesFor(f.Name, languageId)) families << QString::fromStdU16String(family);
  font.setFamilies(families);
  // The size is in points, so its height in pixels follows the resolution of the screen.
  font.setPointSize(f.Size);
  // Qt passes the font on to child widgets, except for the properties a child has set for itself.
  // The changed copy has no effect on the form until this call, so it has to come after the
  // families and the size.
  form->setFont(font);
  // Only right to left is set here. For the other rows the form's direction is left untouched, so
  // a form without a direction of its own goes on following its parent or the application.
  if (f.RightToLeft) form->setLayoutDirection(Qt::RightToLeft);
}

// Gives a form or a single control the font of the current language. It reads LanguageID at the
// time of the call and not the id last given to LoadLanguage, so LanguageID has to be up to date
// first. Widgets styled before a language change keep their font until this is called for them
// again.
void SetFormFont(QWidget* control) {
  // A null control is silently passed over, so callers may hand in a widget that has not been
  // created.
  if (!control) return;
  // The same id goes into both the font row and the family list. With two different ids, the size
  // and direction could belong to one language and the CJK forms to another.
  ApplyFormFont(control, FormFontFor(LanguageID), LanguageID);
}

}  // namespace veltra

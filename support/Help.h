// The product's help files and folders: choosing the help file of a language, opening a
// topic by context number, and where the product is installed.
#pragma once

#include <QString>

#include <cstdint>

class QWidget;

namespace tervane {

// Chooses the help file of `language` for `baseName`: compiled HTML help before the older
// format, the language before English, the program's folder before the installation's Bin
// folder. True when one was found; else the earlier choice stays.
bool SetupHelp(int32_t language, const QString& baseName);

// The chosen help file, "" when none.
QString HelpFile();

// Opens topic `context` of the help file for `window`. A compiled HTML help file opens in the
// help viewer (a program started with "-c CONTEXT FILE", never through a shell:
// $TERVANE_HELP_VIEWER, else the setting "HelpViewer" of "Mensaro\Settings", else "xchm"); the
// older format has no viewer here. 1 when a viewer was started, else 0.
int ShowHelp(QWidget* window, int32_t context);

// True when the chosen help file is compiled HTML help, the format a viewer here opens.
bool HelpIsCompiled();

// The help viewer ShowHelp starts, as the environment or the settings name it.
QString HelpViewer();

// The installation folder and temporary folder of "Mensaro\Settings", trimmed; "" when the
// value is missing. Throw RaisedError 5001 when the key cannot be opened.
QString GetInstallDirectory();
QString GetBinDirectory();  // GetInstallDirectory() + "/Bin"
// How long the bus server stays without agents before it exits: the setting
// "ServerIdleSeconds", 60 when it is missing or not a whole number of 1 or more.
int GetServerIdleSeconds();

// The most threads a read or write may use ("WorkThreads"): 0, the default, for every core.
int WorkThreadsWanted();
QString GetTempDirectory();

// The program that opens a folder in the desktop's file browser: $TERVANE_FILE_BROWSER, else
// the setting "FileBrowser" of "Mensaro\Settings", else "xdg-open".
QString GetFileBrowser();

// True when the settings ask for PLY's text form ("PlyFormat"="ascii"); any other value, or
// none, keeps the binary form, which holds every value exactly and reads fastest.
bool PlyTextFormWanted();

// The most agents one host may hold on the server at once ("MostAgentsPerHost", a positive
// number; 256 without one): far more than any host uses, few enough that a runaway client
// cannot fill the server.
int MostAgentsPerHost();

// The file each conversion's receipt is written to as JSON ("ReceiptFile"): "" for none, a
// relative path in the host's folder.
QString ReceiptFileWanted();

// The folder of the running program.
QString ProgramFolder();

// True when `path` names a regular file (not a folder, not hidden).
bool FileExists(const QString& path);

// `folder` and `name`, both trimmed, joined by one "/".
QString JoinPath(const QString& folder, const QString& name);

}  // namespace tervane

// The CONFIG.SYS editor: lines to add, SET variables, path lists.
//
// Lines are kept whole, whatever they hold (NUL bytes, stray CRs, any
// length), and the table grows as needed, so a line the editor does not
// change is written back with exactly the bytes it had; every line is
// written with CR LF. The rewrite goes to a new file beside CONFIG.SYS that
// replaces it in one step, only once it is complete on disk.
#pragma once
#include <string>
#include <string_view>
#include <vector>

extern std::vector<std::string> ConfigLines;
// Full name of the edited file as logged; empty when it could not be read.
extern std::string ConfigFileName;

// Records of the changes made to the table, waiting for the file to be
// saved; LogConfigRecords writes them to the log and empties the list.
extern std::vector<std::string> PendingConfigRecords;
void LogConfigRecords();
// Cleared by the run when CONFIG.SYS could not be copied to its backup:
// the edit is then not made.
extern bool ConfigBackupSaved;

// Runs the whole edit of X:\CONFIG.SYS from the install script's fields and
// logs the changes once the file is saved. A backup that failed or a file
// that cannot be written is reported to the user; CONFIG.SYS stays as it was.
void EditConfigSys();

// 0, or 1 when the file cannot be opened.
int LoadConfigLines(const char* fileName);
// Splits file bytes into the table: each line ends at a line feed; a CR
// directly before it is the line end too.
void ParseConfigLines(std::string_view bytes);
// The file bytes the table stands for: every line followed by CR LF.
std::string ConfigText();

void RemoveMatchingLines(std::string_view line);
void SetVariableLine(std::string_view name, std::string_view value, int mode);
void AppendToPathList(std::string_view name, std::string_view value);
// Applies the three script fields (lines to add, SET records, path-list
// records) to the table, in that order.
void ApplyConfigChanges(std::string_view lineList, std::string_view setList,
                        std::string_view pathList);
// 0, or 1 when the new file could not be written completely (the old one is
// then untouched; *why says why when given). Releases the lines in either
// case.
int SaveConfigLines(const char* fileName, std::string* why = nullptr);

void ResetConfigEditor();

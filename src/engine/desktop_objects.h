// The product's Workplace Shell objects, from the script's four lists.
#pragma once
#include <string>

// Folders, then programs, then shadows, then other objects; one log record
// per entry whether or not the shell created the object.
void CreateDesktopObjects();

void CreateFolderObject(const std::string& title, const std::string& iconFile,
                        const std::string& location, const std::string& objectId,
                        const std::string& setup);
void CreateProgramObject(const std::string& title, const std::string& programFile,
                         const std::string& iconFile, const std::string& location,
                         const std::string& objectId, const std::string& setup);
void CreateShadowObject(const std::string& title, const std::string& target,
                        const std::string& location, const std::string& objectId);
void CreateClassObject(const std::string& title, const std::string& className,
                       const std::string& location, const std::string& objectId,
                       const std::string& setup);

// The setup strings handed to the shell (empty items and their keys left out).
std::string FolderSetupString(const std::string& iconFile, const std::string& objectId,
                              const std::string& setup);
std::string ProgramSetupString(const std::string& programFile, const std::string& iconFile,
                               const std::string& objectId, const std::string& setup);
std::string ShadowSetupString(const std::string& target, const std::string& objectId);
std::string ClassSetupString(const std::string& objectId, const std::string& setup);

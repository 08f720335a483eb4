/*
 * Declares the platform that serves the uninstaller's interface with POSIX calls. Its state is the
 * reason of the last failed deletion and an optional hook for the forced deletion of a folder
 * tree. The deletion methods set the reason, lastFailure reads it, and the hook has to be set
 * before DeleteFolderTree to take effect.
 */
#pragma once
// The uninstaller's system operations on Linux and other POSIX systems: files, folders and processes
// for real; registry, font, component and type-library entries have no effect here.

#include "foldertree_posix.h"
#include "platform.h"

#include <utility>

namespace horavia::uninstall {

class PosixPlatform : public Platform {
public:
    std::string programPath() override;
    std::string tempPath() override;
    bool fileExists(const std::string& path) override;
    bool folderExists(const std::string& path) override;
    bool copyFile(const std::string& from, const std::string& to) override;
    bool writeFile(const std::string& path, const std::string& bytes) override;
    void sleep(int milliseconds) override;

    std::string profileString(const std::string& file, const std::string& section, const std::string& key) override;
    std::vector<std::string> profileKeys(const std::string& file, const std::string& section) override;

    // The show mode has no counterpart here and is ignored, as it is in runAndWait.
    bool shellOpen(const std::string& file, const std::string& parameters, const std::string& folder,
                   ShowMode mode) override;
    bool runAndWait(const std::string& commandLine, const std::string& folder, ShowMode mode) override;
    bool startProgram(const std::string& program, const std::string& folder) override;
    bool startHidden(const std::string& commandLine) override;

    bool removeFont(const std::string& path) override;
    bool unregisterServer(const std::string& path) override;
    bool unregisterTypeLibrary(const std::string& path) override;
    bool deleteRegistryValue(RegistryRoot root, const std::string& key, const std::string& name) override;
    bool deleteRegistryKey(RegistryRoot root, const std::string& key) override;
    bool deleteIniKey(const std::string& file, const std::string& section, const std::string& key) override;
    bool deleteFile(const std::string& path) override;
    bool removeFolder(const std::string& path) override;
    bool registryKeyExists(RegistryRoot root, const std::string& key) override;
    bool registryValueExists(RegistryRoot root, const std::string& key, const std::string& name) override;
    // Set by deleteFile and removeFolder alone; a failed deleteIniKey or DeleteFolderTree leaves
    // the earlier reason standing.
    FailureReason lastFailure() override { return m_lastFailure; }

    long FindProcessByExe(const std::string& executable) override;
    void EndProcess(long processId) override;
    void DeleteFolderTree(const std::string& path) override;
    void RestartSystem() override;

    // Called before each entry of a tree the forced deletion opens; tests swap folders there.
    void setTreeEntryHook(TreeEntryHook hook) { m_treeEntryHook = std::move(hook); }

private:
    // Starts as Other, so that asking before the first failure has a defined answer. A success
    // does not reset it.
    FailureReason m_lastFailure = FailureReason::Other;
    // Empty until setTreeEntryHook is called, and handed on to deleteFolderTreePosix as it is.
    TreeEntryHook m_treeEntryHook;
};

} // namespace horavia::uninstall

// Paths of the choosers' selections and the Finder information of saved
// settings files, through the File Manager.
#pragma once

#include <string>

#include "carbon_api.h"

// Paths are at most this long, their terminating zero included; longer
// ones are refused, never cut.
constexpr UInt32 kMaxPathBytes = 1024;

// The status of a step that has no platform code of its own.
constexpr OSStatus kNoPlatformStatus = 8999;
// The status of a selection that is no file system reference.
constexpr OSStatus kSelectionNotAFile = -2700;

// The POSIX path of a reference; on failure the path is empty and the
// platform's status is answered.
OSStatus getDirPathFSRefToString(const FSRef& fileRef, std::string& path);

// The path of a chooser's selection: the file chosen, or the folder and
// the file name to save under. A name that Mac Roman cannot hold is
// reported ("Could not get C String.") and answered kNoPlatformStatus, as
// is a path that would not fit in kMaxPathBytes.
OSStatus getFullPathFSRefToString(NavReplyRecord* reply, std::string& path);

// Type 'QVZ ', creator 'Qzvr', no Finder flags, location (0, 0); the
// message shown when the file cannot be found again or changed.
OSStatus setSettingsFinderInfo(const std::string& path);

#pragma once
// Deletion at the next restart of what is in use now, kept out of reach of
// anyone who could re-point its path before then.
#include <string>

namespace zh {

// Schedules the object at the path (a file, or a directory that could not
// be removed now) for deletion at the next restart. Where a less privileged
// user could change what the path leads to, a file is first moved, by handle,
// into a fresh folder of the plug-in's own on the path's drive or share, and
// deleted from there (the folder after it); what cannot be moved, a directory
// among them, is left and logged. True when the deletion is scheduled.
bool ScheduleRemovalAtRestart(const std::wstring& path);

}  // namespace zh

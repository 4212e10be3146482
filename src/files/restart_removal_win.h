#pragma once
// Deletion at the next restart of what is in use now, kept out of reach of
// anyone who could re-point its path before then.
#include <string>

namespace zh {

// Schedules the object at the path (a file, or a directory that could not
// be removed now) for deletion at the next restart. Where a less privileged
// user could change what the path leads to, the object is first moved, by
// handle, into a folder of the plug-in's own on its volume, and deleted from
// there; what cannot be moved is left. True when the deletion is scheduled.
bool ScheduleRemovalAtRestart(const std::wstring& path);

}  // namespace zh

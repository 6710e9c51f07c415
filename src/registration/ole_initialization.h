#pragma once

// /ole: OLE initialised on the tool's thread before the server is loaded, as servers written for
// the system's own registration tool expect. ole32.dll is loaded only here, from the system
// folder by its full path, so that a run without /ole does not carry it (nor user32 with it).

// Gives false after writing why on standard error. OLE stays initialised until the process ends.
bool InitializeOle();

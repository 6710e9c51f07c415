#pragma once

// Everything that keeps the DLL in use: live objects, class factory references and
// IClassFactory::LockServer locks.
void AddModuleReference();
void ReleaseModuleReference();
bool ModuleInUse();

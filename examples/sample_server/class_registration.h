#pragma once

#include <windows.h>

// Writes the sample class and its two ProgIDs under hive\Software\Classes, naming this DLL
// as the server. A failure leaves none of the class's entries behind.
HRESULT RegisterSampleClass(HKEY hive);

// Removes exactly the values RegisterSampleClass writes, and then each of its keys that is left
// empty, deepest first. Whatever someone else put beside them stays, and so do the keys that
// hold it. Succeeds when nothing is registered.
HRESULT UnregisterSampleClass(HKEY hive);

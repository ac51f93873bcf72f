// What each system needs of the standard descriptors before the first console line;
// one file a system (standard_descriptors_posix.cpp, standard_descriptors_windows.cpp).
#pragma once

// A closed descriptor 0, 1 or 2 is opened on the null device, and a write to a pipe
// whose reader has gone fails instead of ending the process.
void prepareStandardDescriptors();

#include "app/standard_descriptors.h"

// A Windows program has no SIGPIPE, and a standard handle it was not given makes its
// writes fail, which the console buffers drop: nothing can take a closed number here.
void prepareStandardDescriptors() {}

// The DISCRIMINANT data block's one instance and its reset.
#include "discriminant/data.h"

DiscriminantData DSC;

void dsc_defaults() { DSC = DiscriminantData{}; }

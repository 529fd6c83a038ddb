// The stand-in's class and list interface identifiers, of its own choosing.
// Only identifiers.cpp differs between the builds that lack an export, so it
// needs nothing beyond the GUID type.
#ifndef STANDIN_IDENTIFIERS_H
#define STANDIN_IDENTIFIERS_H

#include <guiddef.h>

extern const GUID kClassId;
extern const GUID kListInterfaceId;

#endif

// The stand-in's identifiers, exported under the platform's names; the
// variants built without one export or the other leave it out here.
#include "identifiers.h"

#define STANDIN_CLSID {0x6b1f4e2a, 0x53c1, 0x4d8e, {0x9a, 0x70, 0x2c, 0x41, 0x8b, 0x5e, 0x13, 0xd7}}
#define STANDIN_IID {0x0f3a9c65, 0x7e2b, 0x4a19, {0xb8, 0x44, 0x61, 0xd2, 0x3c, 0x9e, 0x07, 0xa5}}

const GUID kClassId = STANDIN_CLSID;
const GUID kListInterfaceId = STANDIN_IID;

extern "C" {
#ifndef STANDIN_WITHOUT_CLSID
__declspec(dllexport) extern const GUID CLSID_WSCProductList = STANDIN_CLSID;
#endif
#ifndef STANDIN_WITHOUT_IID
__declspec(dllexport) extern const GUID IID_IWSCProductList = STANDIN_IID;
#endif
}

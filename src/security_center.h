// What the report uses of the Windows Security Center client interface. The
// cross toolchain's SDK headers lack it. The class and interface identifiers
// come from wscapi.dll at run time, so none are declared here.
#ifndef SECSTATUS_SECURITY_CENTER_H
#define SECSTATUS_SECURITY_CENTER_H

#include <windows.h>
#include <oleauto.h>

// Both 32 bits wide, as the platform's, so that a value they do not name,
// a state the platform hands out say, is still one of theirs.
enum WSC_SECURITY_PROVIDER : int {
    WSC_SECURITY_PROVIDER_FIREWALL = 0x1,
    WSC_SECURITY_PROVIDER_ANTIVIRUS = 0x4,
    WSC_SECURITY_PROVIDER_ANTISPYWARE = 0x8
};

enum WSC_SECURITY_PRODUCT_STATE : int {
    WSC_SECURITY_PRODUCT_STATE_ON = 0,
    WSC_SECURITY_PRODUCT_STATE_OFF = 1,
    WSC_SECURITY_PRODUCT_STATE_SNOOZED = 2,
    WSC_SECURITY_PRODUCT_STATE_EXPIRED = 3
};

// Only the leading methods the report calls are declared; the platform's
// tables go on beyond them.
struct IWscProduct : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_ProductName(BSTR *name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ProductState(WSC_SECURITY_PRODUCT_STATE *state) = 0;
};

struct IWSCProductList : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Initialize(ULONG provider) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG *count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Item(ULONG index, IWscProduct **product) = 0;
};

#endif

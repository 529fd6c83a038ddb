// What the stand-in Security Center serves, as read from a scenario file.
#ifndef STANDIN_STANDIN_H
#define STANDIN_STANDIN_H

#include <windows.h>

#include <string>
#include <vector>

struct ProductSpec {
    std::wstring name;
    bool nullName = false;
    LONG state = 0;
    HRESULT itemResult = S_OK;
    HRESULT nameResult = S_OK;
    HRESULT stateResult = S_OK;
};

struct CategorySpec {
    ULONG category = 0;
    HRESULT initialize = S_OK;
    HRESULT countResult = S_OK;
    bool hasCount = false;
    LONG count = 0;
    std::vector<ProductSpec> products;
};

struct CreationSpec {
    int number;
    HRESULT result;
};

struct Scenario {
    std::vector<CategorySpec> categories;
    std::vector<CreationSpec> creations;
};

bool LoadScenario(const std::wstring &path, Scenario *scenario);

#endif

// A stand-in for the Windows Security Center client library, for tests under
// Wine, which has none. Its parts: what a scenario file asks it to serve
// (scenario.cpp), the objects it hands out (objects.cpp), its class and
// registration (registration.cpp), its identifiers and their exports
// (identifiers.cpp), the watch on the program's frees (free_watch.cpp), and
// its entry point, which keeps the ledger (dll_main.cpp).
#ifndef STANDIN_STANDIN_H
#define STANDIN_STANDIN_H

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "identifiers.h"

// scenario.cpp
struct ProductSpec {
    std::wstring name;
    bool nullName = false;
    bool noState = false;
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

// objects.cpp: the lists, products and names handed out, never freed, so
// that a use after release is reported rather than crashing.
struct List;
struct Product;

struct Name {
    BSTR text;
    int product; // the id of the product it came from
    bool freed;
};

struct Standin {
    Scenario scenario;
    std::vector<List *> lists;
    std::vector<Product *> products;
    std::vector<Name> names;
    std::string errors; // the faults found, as ledger lines
};

extern Standin standin;

// A new product list with one reference.
void *NewList();
void NoteNameFreed(BSTR text);
void CheckEverythingReturned();

// free_watch.cpp
void WatchFrees();
void UnwatchFrees();

#endif

// The product lists, products and names that the stand-in hands out, and the
// account of what became of each.
//
// The interfaces are laid out here as plain tables of entry points, slot by
// slot, independently of the tool's own declarations: a method the tool
// declares in the wrong slot lands on an entry that reports the call.
#include <stdio.h>

#include "ledger.h"
#include "standin.h"

enum Kind { KIND_LIST, KIND_PRODUCT };

struct Object {
    void **table;
    Kind kind;
    int id;
    LONG refs;
};

struct List : Object {
    int initialisations;
    ULONG category;
};

struct Product : Object {
    const ProductSpec *spec;
};

Standin standin;

namespace {

void Error(const Object *object, const std::string &what)
{
    char subject[40];
    snprintf(subject, sizeof subject, "%s %d: ", object->kind == KIND_LIST ? "list" : "product", object->id);
    standin.errors += LedgerError(subject + what);
}

// Every entry point but Release starts here: a released object must not be
// touched again.
bool Usable(Object *object, const char *method)
{
    if (object->refs > 0)
        return true;
    Error(object, std::string(method) + " called after release");
    return false;
}

void NoteRelease(Product *product)
{
    for (const Name &name : standin.names)
        if (name.product == product->id && !name.freed)
            Error(product, "released before its name was freed");
}

template <int Slot> HRESULT STDMETHODCALLTYPE UnexpectedSlot(Object *object)
{
    Error(object, "slot " + std::to_string(Slot) + " called");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE QueryInterface(Object *object, REFIID iid, void **result)
{
    *result = nullptr;
    if (!Usable(object, "QueryInterface"))
        return E_UNEXPECTED;
    bool listInterface = object->kind == KIND_LIST && IsEqualGUID(iid, kListInterfaceId);
    if (!listInterface && !IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IDispatch))
        return E_NOINTERFACE;
    object->refs++;
    *result = object;
    return S_OK;
}

ULONG STDMETHODCALLTYPE AddRef(Object *object)
{
    if (!Usable(object, "AddRef"))
        return 0;
    return (ULONG)++object->refs;
}

ULONG STDMETHODCALLTYPE Release(Object *object)
{
    if (object->refs == 0) {
        Error(object, "released once too often");
        return 0;
    }
    if (--object->refs == 0 && object->kind == KIND_PRODUCT)
        NoteRelease(static_cast<Product *>(object));
    return (ULONG)object->refs;
}

const CategorySpec *Category(const List *list)
{
    for (const CategorySpec &category : standin.scenario.categories)
        if (category.category == list->category)
            return &category;
    static const CategorySpec empty;
    return &empty;
}

HRESULT STDMETHODCALLTYPE Initialize(List *list, ULONG category)
{
    if (!Usable(list, "Initialize"))
        return E_UNEXPECTED;
    if (++list->initialisations > 1)
        Error(list, "initialised twice");
    list->category = category;
    return Category(list)->initialize;
}

bool Initialised(List *list, const char *method)
{
    if (!Usable(list, method))
        return false;
    if (list->initialisations > 0)
        return true;
    Error(list, std::string(method) + " called before Initialize");
    return false;
}

// On failure the count is still written, so that a caller that ignored the
// result would print lines and show it.
HRESULT STDMETHODCALLTYPE GetCount(List *list, LONG *count)
{
    if (!Initialised(list, "get_Count"))
        return E_UNEXPECTED;
    const CategorySpec *category = Category(list);
    *count = category->hasCount ? category->count : (LONG)category->products.size();
    return category->countResult;
}

Product *NewProduct(const ProductSpec *spec);

HRESULT STDMETHODCALLTYPE GetItem(List *list, ULONG index, Product **result)
{
    *result = nullptr;
    if (!Initialised(list, "get_Item"))
        return E_UNEXPECTED;
    const CategorySpec *category = Category(list);
    if (index >= category->products.size())
        return E_INVALIDARG;
    const ProductSpec &spec = category->products[index];
    if (FAILED(spec.itemResult))
        return spec.itemResult;
    *result = NewProduct(&spec);
    return spec.itemResult;
}

HRESULT STDMETHODCALLTYPE GetProductName(Product *product, BSTR *result)
{
    *result = nullptr;
    if (!Usable(product, "get_ProductName"))
        return E_UNEXPECTED;
    const ProductSpec *spec = product->spec;
    if (FAILED(spec->nameResult) || spec->nullName)
        return spec->nameResult;
    *result = SysAllocStringLen(spec->name.data(), (UINT)spec->name.size());
    standin.names.push_back(Name{*result, product->id, false});
    return spec->nameResult;
}

HRESULT STDMETHODCALLTYPE GetProductState(Product *product, LONG *state)
{
    if (!Usable(product, "get_ProductState"))
        return E_UNEXPECTED;
    if (!product->spec->noState)
        *state = product->spec->state;
    return product->spec->stateResult;
}

// Slots 0 to 2 are IUnknown's, 3 to 6 IDispatch's, which the tool never
// calls; each interface's own methods start at slot 7. The trailing slots
// stand for the methods the platform declares after the ones the tool uses.
#define DISPATCH_SLOTS                                                                                                 \
    (void *)QueryInterface, (void *)AddRef, (void *)Release, (void *)UnexpectedSlot<3>, (void *)UnexpectedSlot<4>,     \
        (void *)UnexpectedSlot<5>, (void *)UnexpectedSlot<6>

void *listTable[] = {
    DISPATCH_SLOTS,
    (void *)Initialize,         // 7
    (void *)GetCount,           // 8
    (void *)GetItem,            // 9
    (void *)UnexpectedSlot<10>, // 10
    (void *)UnexpectedSlot<11>, // 11
};

void *productTable[] = {
    DISPATCH_SLOTS,
    (void *)GetProductName,     // 7
    (void *)GetProductState,    // 8
    (void *)UnexpectedSlot<9>,  // 9
    (void *)UnexpectedSlot<10>, // 10
    (void *)UnexpectedSlot<11>, // 11
};

// A new object with one reference, kept in `all` for good.
template <typename T> T *NewObject(void **table, Kind kind, std::vector<T *> *all)
{
    T *object = new T();
    object->table = table;
    object->kind = kind;
    object->id = (int)all->size() + 1;
    object->refs = 1;
    all->push_back(object);
    return object;
}

Product *NewProduct(const ProductSpec *spec)
{
    Product *product = NewObject(productTable, KIND_PRODUCT, &standin.products);
    product->spec = spec;
    return product;
}

} // namespace

void *NewList()
{
    return NewObject(listTable, KIND_LIST, &standin.lists);
}

// A name must be freed once, while its product is still held.
void NoteNameFreed(BSTR text)
{
    for (Name &name : standin.names) {
        if (name.text != text || name.freed)
            continue;
        name.freed = true;
        if (standin.products[name.product - 1]->refs == 0)
            Error(standin.products[name.product - 1], "name freed after the product was released");
        return;
    }
    if (text != nullptr)
        standin.errors += LedgerError("a string freed that is not an unfreed name");
}

void CheckEverythingReturned()
{
    for (List *list : standin.lists)
        if (list->refs != 0)
            Error(list, "never released");
    for (Product *product : standin.products)
        if (product->refs != 0)
            Error(product, "never released");
    for (const Name &name : standin.names)
        if (!name.freed)
            Error(standin.products[name.product - 1], "name never freed");
}

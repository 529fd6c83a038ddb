// Reads the stand-in's scenario: a UTF-8 text file, one directive a line,
// "#" starting a comment line.
//
//   create N RESULT          the Nth product list creation returns RESULT
//   init CATEGORY RESULT     Initialize for CATEGORY returns RESULT
//   count CATEGORY RESULT [VALUE]
//                            get_Count returns RESULT and VALUE (by default
//                            the number of products)
//   product CATEGORY STATE [item=RESULT] [name=RESULT] [state=RESULT] [null]
//           [nostate] ["NAME"]
//                            the next product of CATEGORY, with the results of
//                            its get_Item, get_ProductName and get_ProductState,
//                            a null name where "null" stands (whatever NAME
//                            says) and no state written where "nostate" stands
//
// CATEGORY is AV, FW, ASW or a number. RESULT is S_OK, S_FALSE, E_FAIL or a
// number (0x80004005). NAME escapes \" \\ and \uXXXX, any UTF-16 unit, NUL
// and unpaired surrogates included.
#include <stdlib.h>
#include <string.h>

#include <sstream>

#include "../whole_file.h"
#include "standin.h"

namespace {

bool ParseNumber(const std::string &text, long long *value)
{
    char *end = nullptr;
    *value = strtoll(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0';
}

bool ParseResult(const std::string &text, HRESULT *result)
{
    long long value = 0;
    if (text == "S_OK")
        *result = S_OK;
    else if (text == "S_FALSE")
        *result = S_FALSE;
    else if (text == "E_FAIL")
        *result = E_FAIL;
    else if (ParseNumber(text, &value))
        *result = (HRESULT)(ULONG)value;
    else
        return false;
    return true;
}

bool ParseCategory(const std::string &text, ULONG *category)
{
    long long value = 0;
    if (text == "AV")
        *category = 4;
    else if (text == "FW")
        *category = 1;
    else if (text == "ASW")
        *category = 8;
    else if (ParseNumber(text, &value))
        *category = (ULONG)value;
    else
        return false;
    return true;
}

void AppendUtf8(const std::string &text, std::wstring *name)
{
    if (text.empty())
        return;
    int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    std::wstring units(length, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &units[0], length);
    *name += units;
}

// Decodes a quoted name; text starts after the opening quote.
bool ParseName(const std::string &text, std::wstring *name)
{
    std::string run;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '"') {
            AppendUtf8(run, name);
            return i + 1 == text.size();
        }
        if (text[i] != '\\') {
            run += text[i];
            continue;
        }
        AppendUtf8(run, name);
        run.clear();
        if (i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
            *name += (wchar_t)text[++i];
        } else if (i + 5 < text.size() && text[i + 1] == 'u') {
            *name += (wchar_t)strtoul(text.substr(i + 2, 4).c_str(), nullptr, 16);
            i += 5;
        } else {
            return false;
        }
    }
    return false;
}

CategorySpec *CategoryOf(Scenario *scenario, ULONG category)
{
    for (CategorySpec &spec : scenario->categories)
        if (spec.category == category)
            return &spec;
    scenario->categories.push_back(CategorySpec());
    scenario->categories.back().category = category;
    return &scenario->categories.back();
}

bool ParseProduct(std::istringstream &fields, const std::string &line, CategorySpec *category)
{
    ProductSpec product;
    std::string state;
    long long value = 0;
    if (!(fields >> state) || !ParseNumber(state, &value))
        return false;
    product.state = (LONG)value;
    std::string field;
    while (fields >> field && field[0] != '"') {
        bool parsed = false;
        if (field == "null")
            parsed = product.nullName = true;
        else if (field == "nostate")
            parsed = product.noState = true;
        else if (field.rfind("item=", 0) == 0)
            parsed = ParseResult(field.substr(5), &product.itemResult);
        else if (field.rfind("name=", 0) == 0)
            parsed = ParseResult(field.substr(5), &product.nameResult);
        else if (field.rfind("state=", 0) == 0)
            parsed = ParseResult(field.substr(6), &product.stateResult);
        if (!parsed)
            return false;
    }
    size_t quote = line.find('"');
    if (quote != std::string::npos && !ParseName(line.substr(quote + 1), &product.name))
        return false;
    category->products.push_back(product);
    return true;
}

bool ParseLine(const std::string &line, Scenario *scenario)
{
    std::istringstream fields(line);
    std::string directive, first, second, third;
    if (!(fields >> directive) || directive[0] == '#')
        return true;
    long long number = 0;
    HRESULT result = S_OK;
    if (directive == "create") {
        if (!(fields >> first >> second) || !ParseNumber(first, &number) || !ParseResult(second, &result))
            return false;
        scenario->creations.push_back(CreationSpec{(int)number, result});
        return true;
    }
    ULONG category = 0;
    if (!(fields >> first) || !ParseCategory(first, &category))
        return false;
    CategorySpec *spec = CategoryOf(scenario, category);
    if (directive == "product")
        return ParseProduct(fields, line, spec);
    if (!(fields >> second) || !ParseResult(second, &result))
        return false;
    if (directive == "init") {
        spec->initialize = result;
        return true;
    }
    if (directive != "count")
        return false;
    spec->countResult = result;
    if (fields >> third) {
        spec->hasCount = ParseNumber(third, &number);
        spec->count = (LONG)number;
        return spec->hasCount;
    }
    return true;
}

} // namespace

bool LoadScenario(const std::wstring &path, Scenario *scenario)
{
    bool read = false;
    std::istringstream lines(ReadWholeFile(path, &read));
    std::string line;
    while (read && std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        read = ParseLine(line, scenario);
    }
    return read;
}

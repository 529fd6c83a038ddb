#include "name.h"

#include "show.h"

#include <openssl/objects.h>

#include <cstdio>

namespace {

std::string ShowValue(const ASN1_STRING *value)
{
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0) {
        std::string hex = "#";
        char byte[3];
        for (int i = 0; i < ASN1_STRING_length(value); i++) {
            std::snprintf(byte, sizeof byte, "%02X", ASN1_STRING_get0_data(value)[i]);
            hex += byte;
        }
        return hex;
    }
    const std::string shown = ShowText(std::string_view(reinterpret_cast<char *>(utf8), length));
    OPENSSL_free(utf8);
    std::string escaped;
    for (const char c : shown) {
        if (c == ',' || c == '+' || c == '=' || (c == '#' && escaped.empty()))
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string ShowType(const ASN1_OBJECT *type)
{
    const int nid = OBJ_obj2nid(type);
    const char *name = nid == NID_undef ? nullptr : OBJ_nid2sn(nid);
    if (name)
        return name;
    char oid[128];
    const int length = OBJ_obj2txt(oid, sizeof oid, type, 1);
    return length > 0 && static_cast<size_t>(length) < sizeof oid ? oid : "(an unreadable type)";
}

} // namespace

std::string ShowName(const X509_NAME *name)
{
    std::string shown;
    int set = -1;
    for (int i = 0; i < X509_NAME_entry_count(name); i++) {
        const X509_NAME_ENTRY *entry = X509_NAME_get_entry(name, i);
        if (i > 0)
            shown += X509_NAME_ENTRY_set(entry) == set ? "+" : ", ";
        set = X509_NAME_ENTRY_set(entry);
        shown += ShowType(X509_NAME_ENTRY_get_object(entry)) + "=" + ShowValue(X509_NAME_ENTRY_get_data(entry));
    }
    return shown.empty() ? "(no name)" : shown;
}

#include "name.h"

#include "openssl.h"
#include "show.h"

#include <openssl/objects.h>

#include <cstdio>

namespace {

// "#" and the value's DER in hex, its tag and length among it: values of
// two types with the same bytes show apart.
std::string ShowDer(const ASN1_STRING *value)
{
    // ASN1_TYPE_set1 copies the value, so the wrapper frees its own copy and leaves the
    // certificate's alone.
    const std::unique_ptr<ASN1_TYPE, Freer<ASN1_TYPE_free>> typed(ASN1_TYPE_new());
    unsigned char *der = nullptr;
    // With der null, i2d_ASN1_TYPE allocates the buffer itself, which BytesFreer then releases.
    const int length =
        typed && ASN1_TYPE_set1(typed.get(), ASN1_STRING_type(value), value) ? i2d_ASN1_TYPE(typed.get(), &der) : -1;
    const std::unique_ptr<unsigned char, BytesFreer> owned(der);
    if (length <= 0)
        return "(an unreadable value)";
    std::string hex = "#";
    char byte[3];
    for (int i = 0; i < length; i++) {
        std::snprintf(byte, sizeof byte, "%02X", der[i]);
        hex += byte;
    }
    return hex;
}

std::string ShowValue(const ASN1_STRING *value)
{
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0)
        return ShowDer(value);
    const std::string shown = ShowText(std::string_view(reinterpret_cast<char *>(utf8), length));
    OPENSSL_free(utf8);
    std::string escaped;
    for (size_t i = 0; i < shown.size(); i++) {
        const char c = shown[i];
        // A space at either end would not show apart from the separator
        // or the line's end; a leading "#" reads as DER.
        const bool end = i == 0 || i + 1 == shown.size();
        if (c == ',' || c == '+' || c == '=' || c == '"' || (c == '#' && i == 0) || (c == ' ' && end))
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
    // In full, however long: two types cut short alike would show alike.
    const int length = OBJ_obj2txt(nullptr, 0, type, 1);
    if (length <= 0)
        return "(an unreadable type)";
    // One byte more for the terminating zero that OBJ_obj2txt writes; the resize drops it.
    std::string oid(length + 1, '\0');
    OBJ_obj2txt(oid.data(), length + 1, type, 1);
    oid.resize(length);
    return oid;
}

} // namespace

std::string ShowName(const X509_NAME *name)
{
    std::string shown;
    // No entry has set number -1. Entries of one RDN share a number: sets 0, 0, 1 are joined by
    // "+" and then ", ".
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

std::string QuotedName(const X509 *certificate)
{
    return "\"" + ShowName(X509_get_subject_name(certificate)) + "\"";
}

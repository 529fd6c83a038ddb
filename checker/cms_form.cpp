#include "cms_form.h"

#include "der.h"

#include <algorithm>
#include <vector>

namespace {

// The elements of IN, one after another, filling it, their lengths
// MINIMAL or not.
bool ReadElements(std::string_view in, std::vector<Der> *elements, bool minimal)
{
    for (Der element; !in.empty(); in.remove_prefix(element.whole.size())) {
        if (!ReadDer(in, &element, minimal))
            return false;
        elements->push_back(element);
    }
    return true;
}

// TAG around ELEMENTS in DER's order for a SET OF: by their bytes.
std::string SetOf(unsigned char tag, std::vector<std::string> elements)
{
    std::sort(elements.begin(), elements.end());
    std::string content;
    for (const std::string &element : elements)
        content += element;
    return WriteDer(tag, content);
}

// ELEMENT, a SET OF, its elements sorted.
bool Sorted(const Der &element, bool minimal, std::string *out)
{
    std::vector<Der> parts;
    if (!ReadElements(element.content, &parts, minimal))
        return false;
    std::vector<std::string> wholes;
    for (const Der &part : parts)
        wholes.emplace_back(part.whole);
    *out = SetOf(element.tag, std::move(wholes));
    return true;
}

// A SignerInfo with its unsigned attributes, the [1] that ends it, sorted.
bool SignerInForm(const Der &info, bool minimal, std::string *out)
{
    std::vector<Der> parts;
    if (info.tag != 0x30 || !ReadElements(info.content, &parts, minimal) || parts.empty())
        return false;
    std::string content;
    for (const Der &part : parts) {
        std::string written(part.whole);
        if (&part == &parts.back() && part.tag == 0xA1 && !Sorted(part, minimal, &written))
            return false;
        content += written;
    }
    *out = WriteDer(info.tag, content);
    return true;
}

// EncapsulatedContentInfo: SEQUENCE { type, [0] EXPLICIT content }.
bool ContentInForm(const Der &encapsulated, bool minimal, std::string *out, bool *bare)
{
    std::vector<Der> parts, inside;
    if (encapsulated.tag != 0x30 || !ReadElements(encapsulated.content, &parts, minimal) || parts.size() > 2)
        return false;
    *bare = false;
    if (parts.size() < 2) {
        *out = std::string(encapsulated.whole);
        return true;
    }
    if (parts[1].tag != 0xA0 || !ReadElements(parts[1].content, &inside, minimal) || inside.size() != 1)
        return false;
    *bare = inside[0].tag != 0x04;
    const std::string content = *bare ? WriteDer(0x04, inside[0].whole) : std::string(inside[0].whole);
    *out = WriteDer(0x30, std::string(parts[0].whole) + WriteDer(0xA0, content));
    return true;
}

} // namespace

bool ReadCmsForm(std::string_view der, size_t most_certificates, CmsForm *form, bool minimal)
{
    Der info, zero;
    std::vector<Der> head, parts;
    if (!ReadDer(der, &info, minimal) || info.whole.size() != der.size() || info.tag != 0x30 ||
        !ReadElements(info.content, &head, minimal) || head.size() != 2 || head[1].tag != 0xA0 ||
        !ReadDer(head[1].content, &zero, minimal) || zero.whole.size() != head[1].content.size() || zero.tag != 0x30 ||
        !ReadElements(zero.content, &parts, minimal) || parts.size() < 4 || parts[1].tag != 0x31)
        return false;
    // version, digestAlgorithms, encapContentInfo, [0] certificates,
    // [1] crls, signerInfos.
    CmsForm made;
    std::string algorithms, written;
    if (!Sorted(parts[1], minimal, &algorithms) || !ContentInForm(parts[2], minimal, &written, &made.bare_content))
        return false;
    std::string content = std::string(parts[0].whole) + algorithms + written;
    for (size_t i = 3; i < parts.size(); i++) {
        const bool last = i + 1 == parts.size();
        written = std::string(parts[i].whole);
        if (parts[i].tag == 0xA0) {
            std::vector<Der> carried;
            if (!ReadElements(parts[i].content, &carried, minimal))
                return false;
            made.certificates = carried.size();
            for (const Der &certificate : carried) {
                const bool attribute = certificate.tag == 0xA1 || certificate.tag == 0xA2;
                made.attribute_certificates += attribute;
                if (attribute)
                    made.largest_attribute_certificate =
                        std::max(made.largest_attribute_certificate, certificate.whole.size());
                made.other_forms = made.other_forms || (!attribute && certificate.tag != 0x30);
            }
            if (made.certificates > most_certificates) {
                *form = std::move(made);
                return true;
            }
            if (!Sorted(parts[i], minimal, &written))
                return false;
        }
        made.revocation = made.revocation || parts[i].tag == 0xA1;
        if (parts[i].tag == 0xA1 && !Sorted(parts[i], minimal, &written))
            return false;
        if (last) {
            std::vector<Der> infos;
            if (parts[i].tag != 0x31 || !ReadElements(parts[i].content, &infos, minimal))
                return false;
            std::vector<std::string> signers(infos.size());
            for (size_t j = 0; j < infos.size(); j++) {
                if (!SignerInForm(infos[j], minimal, &signers[j]))
                    return false;
            }
            written = SetOf(0x31, std::move(signers));
        }
        content += written;
    }
    made.der = WriteDer(0x30, std::string(head[0].whole) + WriteDer(0xA0, WriteDer(0x30, content)));
    made.digest_algorithms = std::string(parts[1].content);
    *form = std::move(made);
    return true;
}

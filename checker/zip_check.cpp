#include "zip_check.h"

#include "file.h"
#include "show.h"
#include "words.h"

#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

namespace {

// zip_discard drops the archive without writing anything back, which suits one opened read-only.
struct ZipDiscard {
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
// The result of zip_fclose is dropped; Unpack learns of read errors from zip_fread.
struct ZipFileClose {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};
using Zip = std::unique_ptr<zip_t, ZipDiscard>;
using ZipFile = std::unique_ptr<zip_file_t, ZipFileClose>;

std::string ReleaseNames()
{
    std::string names;
    for (const char *name : kReleaseEntries)
        names += std::string(names.empty() ? "" : " ") + name;
    return names;
}

std::string Order()
{
    return "a release holds " + ReleaseNames() + ", in that order";
}

// A name as ShowText shows it, in quotes; a quote in it escaped, so that
// it never closes them (ShowText escapes the backslash itself).
std::string Quoted(std::string_view name)
{
    std::string quoted = "\"";
    for (const char c : ShowText(name))
        quoted += c == '"' ? "\\\"" : std::string(1, c);
    return quoted + "\"";
}

// The name of the first entry that the central directory marks as giving
// its sizes after its data (general purpose bit 3, a data descriptor),
// encrypted entries aside, which Info-ZIP marks so too and which are
// refused as encrypted. Decided here, not by libzip, whose versions differ
// on such entries. Only a directory that ends the zip and can be walked to
// its last entry is looked at.
std::optional<std::string_view> StreamedEntry(std::string_view zip)
{
    // The end record: 22 bytes, then a comment of at most 65,535.
    constexpr size_t kNone = std::string_view::npos;
    size_t end = kNone;
    for (size_t at = zip.size() < 22 ? kNone : zip.size() - 22; at != kNone && zip.size() - at <= 22 + 65535; at--) {
        if (zip.substr(at, 4) == "PK\5\6" && at + 22 + Word(zip, at + 20, 2) == zip.size()) {
            end = at;
            break;
        }
    }
    if (end == kNone)
        return std::nullopt;
    size_t at = Word(zip, end + 16, 4);
    for (uint32_t entry = Word(zip, end + 10, 2); entry > 0; entry--) {
        if (at > end || end - at < 46 || zip.substr(at, 4) != "PK\1\2")
            return std::nullopt;
        const size_t name = Word(zip, at + 28, 2);
        const size_t rest = Word(zip, at + 30, 2) + Word(zip, at + 32, 2);
        if (end - at - 46 < name + rest)
            return std::nullopt;
        if ((Word(zip, at + 8, 2) & 9) == 8)
            return zip.substr(at + 46, name);
        at += 46 + name + rest;
    }
    return std::nullopt;
}

// Opened from memory with libzip's consistency checks, which compare each
// local header with the central directory and refuse a name given twice.
Zip OpenZip(std::string_view bytes, const std::string &shown, std::string *refusal)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_t *zip = nullptr;
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it, so the bytes
    // must outlive the returned archive.
    if (zip_source_t *source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error)) {
        zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        // A successful open hands the source to the archive; after a failed one it is still ours
        // to free.
        if (!zip)
            zip_source_free(source);
    }
    if (!zip) {
        // Copied here because the error's text goes with zip_error_fini below.
        const std::string why = ShowText(zip_error_strerror(&error));
        if (zip_error_code_zip(&error) == ZIP_ER_EXISTS)
            *refusal = shown + " holds an entry's name twice; " + Order();
        else if (zip_error_code_zip(&error) == ZIP_ER_INCONS)
            *refusal = shown + " is not a consistent zip: its local headers and its central directory disagree, " +
                       "or it is damaged";
        else
            *refusal = "cannot read " + shown + " as a zip: " + why;
    }
    zip_error_fini(&error);
    return Zip(zip);
}

// Compares both the count and the order, so true also means that the indexes of kReleaseEntries
// are valid in the zip.
bool CheckNames(zip_t *zip, const std::string &shown, std::string *refusal)
{
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    bool same = count == static_cast<zip_int64_t>(kReleaseEntries.size());
    std::string names;
    for (zip_int64_t index = 0; index < count; index++) {
        // As the bytes stand, not converted from CP 437.
        const char *name = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
        if (!name) {
            *refusal = "cannot read the name of entry " + std::to_string(index + 1) + " of " + shown;
            return false;
        }
        // A wrong count makes same false from the start, and the && then skips the comparison, so
        // a fifth entry never reads past the end of kReleaseEntries.
        same = same && std::strcmp(name, kReleaseEntries[index]) == 0;
        // Keeps the message short for a zip of many entries: of nine, eight names are shown and
        // then " ...".
        if (index < 8)
            names += " " + Quoted(name);
    }
    if (!same) {
        *refusal = shown + " holds " + std::to_string(count) + " entries" + (count > 0 ? ":" : "") + names +
                   (count > 8 ? " ..." : "") + "; " + Order();
    }
    return same;
}

// A regular file by the kind that its maker recorded: on Unix the mode's
// type, elsewhere the MS-DOS folder attribute.
bool CheckKind(zip_t *zip, zip_uint64_t index, const std::string &entry, std::string *refusal)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &system, &attributes) != 0) {
        *refusal = "cannot read what kind of file " + entry + " is";
        return false;
    }
    // The upper 16 bits hold the Unix mode: attributes of 0x81A40000 give 0x81A4, octal 100644, a
    // regular file. The mode counts only if the maker's system is Unix, while the folder attribute
    // is tested for every system.
    const unsigned mode = attributes >> 16;
    if (system == ZIP_OPSYS_UNIX && S_ISLNK(mode))
        *refusal = entry + " is a symbolic link, not a file";
    else if ((system == ZIP_OPSYS_UNIX && S_ISDIR(mode)) || (attributes & 0x10) != 0)
        *refusal = entry + " is a folder, not a file";
    else if (system == ZIP_OPSYS_UNIX && !S_ISREG(mode)) {
        char octal[16];
        // Sixteen bits need at most six octal digits, so the buffer is ample; a FIFO of mode 0644
        // reads "010644".
        std::snprintf(octal, sizeof octal, "%06o", mode);
        *refusal = entry + " is not a regular file but of mode " + octal;
    } else {
        return true;
    }
    return false;
}

// Adds to *total only after every test has passed; the caller sets it to 0 before the first entry.
bool CheckListing(zip_t *zip, zip_uint64_t index, uint64_t *total, uint64_t *size, std::string *refusal)
{
    const std::string entry = std::string(kReleaseEntries[index]) + " in the zip";
    zip_stat_t stat;
    zip_stat_init(&stat);
    const zip_uint64_t needed = ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    // libzip can succeed and yet leave fields unfilled, so the valid bits are checked before any
    // field is used.
    if (zip_stat_index(zip, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & needed) != needed) {
        *refusal = "cannot read the listing of " + entry;
        return false;
    }
    if (!CheckKind(zip, index, entry, refusal))
        return false;
    if (stat.encryption_method != ZIP_EM_NONE) {
        *refusal = entry + " is encrypted";
        return false;
    }
    if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
        *refusal = entry + " is compressed by method " + std::to_string(stat.comp_method) + ", not stored or deflated";
        return false;
    }
    // Subtracting avoids the overflow that *total + stat.size could have with a huge listed size.
    // *total never exceeds the bound, since each entry passed this test, so the difference cannot
    // wrap. With 4194000 of 4194304 bytes used, an entry of 304 passes and one of 305 is refused.
    if (stat.size > kReleaseBound - *total) {
        *refusal = entry + " unpacks to " + std::to_string(stat.size) + " bytes: over the bound of 4 MiB for all " +
                   "four files";
        return false;
    }
    *total += stat.size;
    *size = stat.size;
    return true;
}

// Never a byte past the listed size and one more, so that an entry that
// unpacks to more than its listing says is refused as soon as it does; at
// its end libzip checks the CRC and the size.
bool Unpack(zip_t *zip, zip_uint64_t index, uint64_t size, std::string *bytes, std::string *refusal)
{
    *refusal = std::string(kReleaseEntries[index]) + " in the zip does not unpack to the " + std::to_string(size) +
               " bytes of its listing, or is damaged";
    ZipFile file(zip_fopen_index(zip, index, 0));
    if (!file)
        return false;
    bytes->clear();
    char buffer[65536];
    for (;;) {
        // At least 1, since a longer result has already returned below; a request for 0 bytes
        // would look like the end. For a listed size of 10 the first read may ask for 11 and, once
        // 10 are in, the next asks for 1: getting 0 is the end, getting 1 a refusal.
        const uint64_t room = size + 1 - bytes->size();
        const zip_int64_t got = zip_fread(file.get(), buffer, room < sizeof buffer ? room : sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        bytes->append(buffer, static_cast<size_t>(got));
        if (bytes->size() > size)
            return false;
    }
    // The entry ended before its listed size.
    if (bytes->size() != size)
        return false;
    // The refusal was set on entry to serve every failing return; only success clears it.
    refusal->clear();
    return true;
}

// FOLDER/NAME as a new file, so that nothing already there, a link least
// of all, is followed or overwritten.
bool WriteNew(int folder, const char *name, const std::string &bytes)
{
    const Descriptor file{openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
    if (file.fd < 0)
        return false;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped. An empty
    // entry skips the loop and leaves an empty file.
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = write(file.fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

bool ReadReleaseZip(std::string_view zip, const std::string &shown, ReleaseFiles *files, std::string *refusal)
{
    if (zip.size() > kReleaseBound) {
        *refusal = shown + " is over the bound of 4 MiB for a release";
        return false;
    }
    // What Info-ZIP writes to a pipe or with -fd; libzip 1.7 takes it for a
    // disagreement of the local headers and the central directory, later
    // versions read it.
    if (const std::optional<std::string_view> streamed = StreamedEntry(zip)) {
        *refusal = shown + " gives the sizes of " + Quoted(*streamed) + " after its data (a data descriptor, as " +
                   "zip writes to a pipe or with -fd), where a release's zip gives them before";
        return false;
    }
    const Zip archive = OpenZip(zip, shown, refusal);
    if (!archive || !CheckNames(archive.get(), shown, refusal))
        return false;
    // Every listing before anything is unpacked.
    std::array<uint64_t, kReleaseEntries.size()> sizes{};
    files->total = 0;
    for (zip_uint64_t index = 0; index < kReleaseEntries.size(); index++) {
        if (!CheckListing(archive.get(), index, &files->total, &sizes[index], refusal))
            return false;
    }
    for (zip_uint64_t index = 0; index < kReleaseEntries.size(); index++) {
        if (!Unpack(archive.get(), index, sizes[index], &files->bytes[index], refusal))
            return false;
    }
    return true;
}

// Here argv[0] is the zip and argv[1] the folder. Returns 2 for wrong usage, 1 for a refusal or a
// failed write, 0 on success.
int ZipCommand(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: release-check zip ZIP FOLDER\n", stderr);
        return 2;
    }
    std::string zip, refusal;
    bool over = false;
    ReleaseFiles files;
    const std::string shown = ShowText(argv[0]);
    if (!ReadBounded(argv[0], kReleaseBound, &zip, &over, &refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    if (over) {
        std::fprintf(stderr, "%s is over the bound of 4 MiB for a release\n", shown.c_str());
        return 1;
    }
    if (!ReadReleaseZip(zip, shown, &files, &refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    // A folder that cannot be opened is reported in the loop, against the first entry's name.
    const Descriptor folder{open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    for (size_t index = 0; index < kReleaseEntries.size(); index++) {
        // Stops at the first failure. Files already written stay, and WriteNew will not replace
        // them on another run.
        if (folder.fd < 0 || !WriteNew(folder.fd, kReleaseEntries[index], files.bytes[index])) {
            std::fprintf(stderr, "cannot write %s/%s: %s\n", ShowText(argv[1]).c_str(), kReleaseEntries[index],
                         std::strerror(errno));
            return 1;
        }
    }
    std::printf("entries: %s, regular files, %llu bytes in all\n", ReleaseNames().c_str(),
                static_cast<unsigned long long>(files.total));
    return 0;
}

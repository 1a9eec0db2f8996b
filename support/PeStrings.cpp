/*
 * Reads the string table of a PE library straight from its bytes. Parse finds the sections and the
 * resource root through ReadHeaders, walks the tree by type, bundle and language with
 * ResourceTree, and has ReadBundle store the strings by id. Every read of the file goes through
 * Bytes, which checks its range, and any inconsistency throws PeError, so a caller gets a complete
 * table or none.
 */
#include "PeStrings.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tervane {
namespace {

constexpr uint32_t kStringType = 6;  // RT_STRING
// The index of the resource entry in the optional header's table of data directories.
constexpr uint32_t kResourceDirectory = 2;
// Set in an entry's value when it leads to another table rather than to a data entry; set in an
// entry's id when the entry has a name instead of a number.
constexpr uint32_t kSubdirectory = 0x80000000u;

[[noreturn]] void Fail(std::string message) {
    throw PeError{std::move(message)};
}

// A little-endian reader over the file. It keeps a view, not a copy, so the data must outlive it.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    size_t Size() const { return data_.size(); }

    uint16_t U16(uint64_t at) const {
        Need(at, 2);
        return static_cast<uint16_t>(Byte(at) | Byte(at + 1) << 8);
    }
    uint32_t U32(uint64_t at) const {
        Need(at, 4);
        return static_cast<uint32_t>(Byte(at) | Byte(at + 1) << 8 | Byte(at + 2) << 16 |
                                     static_cast<uint32_t>(Byte(at + 3)) << 24);
    }
    void Need(uint64_t at, uint64_t length) const {
        // Compares by subtraction because `at + length` could wrap round and pass. A length of 0
        // exactly at the end is allowed.
        if (at > data_.size() || length > data_.size() - at) {
            Fail("offset outside the file");
        }
    }

private:
    // Goes through unsigned char, since a plain char of 0x80 or more may be negative and would
    // fill the upper bits.
    uint32_t Byte(uint64_t at) const { return static_cast<unsigned char>(data_[at]); }
    std::string_view data_;
};

struct Section {
    uint32_t virtualAddress, virtualSize, rawOffset, rawSize;
};

// The file offset of `length` bytes at relative virtual address `rva`.
uint64_t FileOffset(const std::vector<Section>& sections, uint32_t rva, uint32_t length,
                    const Bytes& bytes) {
    for (const Section& s : sections) {
        // The size in memory and the size in the file may differ either way, so the larger decides
        // which section owns the address. The check below then refuses a part that has no bytes in
        // the file.
        const uint64_t size = std::max(s.virtualSize, s.rawSize);
        if (rva >= s.virtualAddress && rva - s.virtualAddress < size) {
            const uint64_t inSection = rva - s.virtualAddress;
            if (inSection + length > s.rawSize) {
                Fail("resource data outside its section");
            }
            // With a section at address 0x3000 and file offset 0x800, address 0x3010 is found at
            // 0x810.
            const uint64_t offset = uint64_t{s.rawOffset} + inSection;
            bytes.Need(offset, length);
            return offset;
        }
    }
    Fail("resource address in no section");
}

// Where the headers put the sections and the resources.
struct Layout {
    std::vector<Section> sections;
    uint32_t resourceRva = 0;
    uint32_t resourceSize = 0;
};

Layout ReadHeaders(const Bytes& bytes) {
    if (bytes.Size() < 64 || bytes.U16(0) != 0x5A4D) {  // "MZ"
        Fail("not a PE file");
    }
    // The old DOS header holds the offset of the PE header here. It is widened to 64 bits below so
    // that sums with a huge offset cannot wrap.
    const uint32_t pe = bytes.U32(0x3C);
    if (bytes.U32(pe) != 0x00004550) {  // "PE\0\0"
        Fail("not a PE file");
    }
    const uint64_t coff = uint64_t{pe} + 4;
    const uint16_t sectionCount = bytes.U16(coff + 2);
    const uint16_t optionalSize = bytes.U16(coff + 16);
    const uint64_t optional = coff + 20;
    const uint16_t magic = bytes.U16(optional);
    uint64_t directories = 0;
    uint32_t directoryCount = 0;
    // The 32-bit and 64-bit forms differ in the size of some earlier fields, so the directory
    // count and table sit 16 bytes further on in the second.
    if (magic == 0x10B) {
        directoryCount = bytes.U32(optional + 92);
        directories = optional + 96;
    } else if (magic == 0x20B) {
        directoryCount = bytes.U32(optional + 108);
        directories = optional + 112;
    } else {
        Fail("unknown optional header");
    }
    // Both the stated count and the header's own size must leave room for entry 2, that is three
    // entries of 8 bytes.
    if (directoryCount <= kResourceDirectory ||
        directories + 8 * (kResourceDirectory + 1) > optional + optionalSize) {
        Fail("no resource directory");
    }
    Layout layout;
    layout.resourceRva = bytes.U32(directories + 8 * kResourceDirectory);
    layout.resourceSize = bytes.U32(directories + 8 * kResourceDirectory + 4);
    const uint64_t sectionTable = optional + optionalSize;
    for (uint32_t i = 0; i < sectionCount; ++i) {
        const uint64_t at = sectionTable + 40 * uint64_t{i};
        // The order follows Section's fields, not the file's, where the virtual size comes before
        // the address.
        layout.sections.push_back(
            {bytes.U32(at + 12), bytes.U32(at + 8), bytes.U32(at + 20), bytes.U32(at + 16)});
    }
    return layout;
}

// The resource tree: directories of (id, value) entries, three levels of type, name and
// language, then data entries.
class ResourceTree {
public:
    // Keeps references to `bytes` and to the layout's sections, so both must outlive the tree.
    // Finding the root also checks that a 16-byte directory header fits there.
    ResourceTree(const Bytes& bytes, const Layout& layout)
        : bytes_(bytes),
          sections_(layout.sections),
          root_(FileOffset(layout.sections, layout.resourceRva, 16, bytes)),
          end_(FileOffset(layout.sections, layout.resourceRva, 1, bytes) + layout.resourceSize) {}

    // Entries of the directory at `dir` (offset from the root): each (id, value).
    std::vector<std::pair<uint32_t, uint32_t>> Entries(uint32_t dir) const {
        const uint64_t at = root_ + dir;
        if (at + 16 > end_) {
            Fail("resource directory outside the resources");
        }
        // Named entries and numbered entries are counted separately but stored in one run, so the
        // sum covers both.
        const uint32_t count = uint32_t{bytes_.U16(at + 12)} + bytes_.U16(at + 14);
        if (at + 16 + 8 * uint64_t{count} > end_) {
            Fail("resource directory outside the resources");
        }
        std::vector<std::pair<uint32_t, uint32_t>> list;
        for (uint32_t i = 0; i < count; ++i) {
            list.emplace_back(bytes_.U32(at + 16 + 8 * i), bytes_.U32(at + 20 + 8 * i));
        }
        return list;
    }

    // A subdirectory must lie after its parent, so that no table can lead back to itself.
    static uint32_t Subdirectory(uint32_t value, uint32_t parent) {
        if (!(value & kSubdirectory)) {
            Fail("resource directory entry where a table was expected");
        }
        const uint32_t offset = value & ~kSubdirectory;
        // Equality is refused too, as it would be the parent itself. Value 0x80000018 under the
        // root gives offset 0x18, and tables below that one must start beyond 0x18.
        if (offset <= parent) {
            Fail("resource directory loops");
        }
        return offset;
    }

    // The file offset and size of the data a data entry names.
    std::pair<uint64_t, uint32_t> Data(uint32_t leafValue) const {
        if (leafValue & kSubdirectory) {
            Fail("resource table where data was expected");
        }
        const uint64_t leaf = root_ + leafValue;
        if (leaf + 16 > end_) {
            Fail("resource data entry outside the resources");
        }
        // The entry itself is found by its offset from the root, but it names its data by virtual
        // address, which needs the sections again.
        const uint32_t dataRva = bytes_.U32(leaf);
        const uint32_t dataSize = bytes_.U32(leaf + 4);
        return {FileOffset(sections_, dataRva, dataSize, bytes_), dataSize};
    }

private:
    const Bytes& bytes_;
    const std::vector<Section>& sections_;
    const uint64_t root_;
    const uint64_t end_;
};

// The 16 strings of bundle `bundle`, each a 16-bit length and that many UTF-16 units.
void ReadBundle(const Bytes& bytes, uint64_t at, uint32_t size, uint32_t bundle,
                std::map<uint32_t, std::u16string>& strings) {
    const uint64_t end = at + size;
    // A bundle that ends before its sixteenth string is accepted; the remaining ids simply have no
    // text.
    for (uint32_t i = 0; i < 16 && at + 2 <= end; ++i) {
        const uint16_t length = bytes.U16(at);
        at += 2;
        if (at + 2 * uint64_t{length} > end) {
            Fail("string longer than its bundle");
        }
        // An empty string is not stored, yet it still uses up its number, so the ids after it stay
        // right.
        if (length > 0) {
            std::u16string text(length, u'\0');
            for (uint16_t k = 0; k < length; ++k) {
                text[k] = static_cast<char16_t>(bytes.U16(at + 2 * k));
            }
            // Bundles count from 1: string 3 of bundle 7 has id 6 * 16 + 3 = 99. A bundle number
            // that occurs again overwrites the earlier texts.
            strings[(bundle - 1) * 16 + i] = std::move(text);
        }
        at += 2 * uint64_t{length};
    }
}

}  // namespace

PeStrings PeStrings::Parse(std::string_view data) {
    if (data.size() > kMaxSize) {
        Fail("larger than a language library can be");
    }
    const Bytes bytes(data);
    const Layout layout = ReadHeaders(bytes);
    PeStrings result;
    if (layout.resourceRva == 0 || layout.resourceSize == 0) {
        return result;  // a library without resources holds no texts
    }
    const ResourceTree tree(bytes, layout);
    for (const auto& [type, typeValue] : tree.Entries(0)) {
        if (type != kStringType) {
            continue;
        }
        const uint32_t names = ResourceTree::Subdirectory(typeValue, 0);
        for (const auto& [bundle, bundleValue] : tree.Entries(names)) {
            // The upper limit keeps ids in range: bundle 1 << 27 ends at id 2^31 - 1. Bundle 0
            // would make the subtraction in ReadBundle wrap.
            if (bundle & kSubdirectory || bundle == 0 || bundle > (1u << 27)) {
                Fail("string bundle without a number");
            }
            const auto languageEntries =
                tree.Entries(ResourceTree::Subdirectory(bundleValue, names));
            if (languageEntries.empty()) {
                continue;
            }
            // The first language listed is taken, whichever it is. Its value must lead to data; a
            // further table makes Data throw.
            const auto [at, size] = tree.Data(languageEntries.front().second);
            ReadBundle(bytes, at, size, bundle, result.strings_);
        }
    }
    return result;
}

// Returns a copy, so the text stays valid after the table is gone.
std::optional<std::u16string> PeStrings::String(uint32_t id) const {
    const auto it = strings_.find(id);
    if (it == strings_.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace tervane

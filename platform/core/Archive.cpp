#include "platform/core/Archive.h"

#include "platform/core/Utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace pf {

namespace {

using Cause = ArchiveError::Cause;

// The highest index either form of tag can carry (bit 31 marks classes).
constexpr std::uint32_t kMaxIndex = 0x7FFFFFFEu;

// UTF-16LE code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16LeToUtf8(const std::vector<std::uint8_t>& bytes)
{
    const std::size_t units = bytes.size() / 2;
    auto unit = [&](std::size_t i) {
        return static_cast<std::uint32_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    };
    std::string out;
    out.reserve(units);
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            std::uint32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                pf::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        pf::AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? 0xFFFD : u);
    }
    return out;
}

// Keeps the object nesting depth for the duration of one Serialize.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

Archive::Archive(File& file, Mode mode) : m_mode(mode), m_file(&file)
{
    m_buffer = std::make_unique<std::array<std::uint8_t, kBufferSize>>();
    if (mode == Mode::Load) {
        std::uint64_t length = file.Length();
        std::uint64_t at = file.Position();
        m_remaining = length > at ? length - at : 0;
        m_data = m_buffer->data();
    }
}

Archive::Archive(std::span<const std::uint8_t> bytes) : m_mode(Mode::Load)
{
    m_data = bytes.data();
    m_end = bytes.size();
    m_remaining = bytes.size();
}

Archive::Archive(std::vector<std::uint8_t>* out) : m_mode(Mode::Store), m_out(out)
{
    m_buffer = std::make_unique<std::array<std::uint8_t, kBufferSize>>();
}

Archive::~Archive()
{
    if (m_mode == Mode::Store && m_file && (!m_closed || m_failed))
        m_file->MarkIncomplete();
}

void Archive::CheckUsable() const
{
    if (m_failed || m_closed)
        throw ArchiveError(Cause::Generic, m_offset,
                           m_failed ? "archive used after an error" : "archive used after Close");
}

void Archive::Fail(Cause cause, std::uint64_t at, std::string_view detail)
{
    m_failed = true;
    throw ArchiveError(cause, at, detail);
}

void Archive::Close()
{
    if (m_closed)
        return;
    if (m_failed)
        throw ArchiveError(Cause::Generic, m_offset, "archive closed after an error");
    if (m_mode == Mode::Store)
        Flush();
    m_closed = true;
}

std::uint64_t Archive::RemainingBytes() const noexcept
{
    return m_mode == Mode::Load ? m_remaining : 0;
}

void Archive::RequireRemaining(std::uint64_t count, std::uint64_t elementSize)
{
    if (m_mode != Mode::Load)
        return;
    // count * elementSize > remaining, without overflow.
    if (elementSize != 0 && count > m_remaining / elementSize) {
        m_failed = true;
        throw ArchiveError(Cause::EndOfFile, m_offset,
                           std::to_string(count) + " elements of " + std::to_string(elementSize) +
                               " bytes promised, " + std::to_string(m_remaining) + " bytes remain");
    }
}

// --- buffer -------------------------------------------------------------------------------

void Archive::Flush()
{
    if (m_fill == 0)
        return;
    try {
        if (m_file)
            m_file->Write({m_buffer->data(), m_fill});
        else
            m_out->insert(m_out->end(), m_buffer->data(), m_buffer->data() + m_fill);
    } catch (...) {
        m_failed = true;
        throw;
    }
    m_fill = 0;
}

void Archive::Put(const void* data, std::size_t n)
{
    CheckUsable();
    if (m_mode != Mode::Store)
        Fail(Cause::Generic, m_offset, "writing to a loading archive");
    const auto* p = static_cast<const std::uint8_t*>(data);
    m_offset += n;
    while (n > 0) {
        if (m_fill == kBufferSize)
            Flush();
        std::size_t chunk = std::min(n, kBufferSize - m_fill);
        std::memcpy(m_buffer->data() + m_fill, p, chunk);
        m_fill += chunk;
        p += chunk;
        n -= chunk;
    }
}

std::size_t Archive::Refill()
{
    if (!m_file)
        return 0;
    try {
        // Never read past the length taken at the start: the remaining count stays exact.
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBufferSize, m_remaining));
        std::size_t got = m_file->Read({m_buffer->data(), want});
        m_pos = 0;
        m_end = got;
        return got;
    } catch (...) {
        m_failed = true;
        throw;
    }
}

void Archive::Get(void* data, std::size_t n)
{
    CheckUsable();
    if (m_mode != Mode::Load)
        Fail(Cause::Generic, m_offset, "reading from a storing archive");
    if (n > m_remaining)
        Fail(Cause::EndOfFile, m_offset,
             std::to_string(n) + " bytes wanted, " + std::to_string(m_remaining) + " remain");
    auto* p = static_cast<std::uint8_t*>(data);
    while (n > 0) {
        if (m_pos == m_end && Refill() == 0)  // the file shrank while it was read
            Fail(Cause::EndOfFile, m_offset, "the file ended early");
        std::size_t chunk = std::min(n, m_end - m_pos);
        std::memcpy(p, m_data + m_pos, chunk);
        m_pos += chunk;
        p += chunk;
        n -= chunk;
        m_offset += chunk;
        m_remaining -= chunk;
    }
}

// --- values -------------------------------------------------------------------------------

void Archive::WriteUInt8(std::uint8_t v)
{
    Put(&v, 1);
}

void Archive::WriteUInt16(std::uint16_t v)
{
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Put(b, 2);
}

void Archive::WriteUInt32(std::uint32_t v)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    Put(b, 4);
}

void Archive::WriteDouble(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    Put(b, 8);
}

void Archive::WriteBytes(std::span<const std::uint8_t> bytes)
{
    Put(bytes.data(), bytes.size());
}

std::uint8_t Archive::ReadUInt8()
{
    std::uint8_t v;
    Get(&v, 1);
    return v;
}

std::uint16_t Archive::ReadUInt16()
{
    std::uint8_t b[2];
    Get(b, 2);
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t Archive::ReadUInt32()
{
    std::uint8_t b[4];
    Get(b, 4);
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

double Archive::ReadDouble()
{
    std::uint8_t b[8];
    Get(b, 8);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    return std::bit_cast<double>(bits);
}

void Archive::ReadBytes(std::span<std::uint8_t> buffer)
{
    Get(buffer.data(), buffer.size());
}

std::vector<std::uint8_t> Archive::ReadBlock(std::uint64_t n)
{
    CheckUsable();
    RequireRemaining(n, 1);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(n));
    Get(block.data(), block.size());
    return block;
}

// --- strings and counts -------------------------------------------------------------------

void Archive::WriteString(std::string_view s)
{
    const std::size_t n = s.size();
    if (n > std::numeric_limits<std::uint32_t>::max())
        Fail(Cause::Generic, m_offset, "string longer than 4 GiB");
    if (n < 0xFF) {
        WriteUInt8(static_cast<std::uint8_t>(n));
    } else if (n < 0xFFFE) {
        WriteUInt8(0xFF);
        WriteUInt16(static_cast<std::uint16_t>(n));
    } else {
        WriteUInt8(0xFF);
        WriteUInt16(0xFFFF);
        WriteUInt32(static_cast<std::uint32_t>(n));
    }
    Put(s.data(), n);
}

// A length in one of the three forms: a byte below FF, FF + WORD, or FF FFFF + DWORD.
// After the 16-bit marker a second FFFE is a plain length, as the format's first reader
// took it.
std::uint32_t Archive::ReadStringLength()
{
    std::uint8_t b = ReadUInt8();
    if (b < 0xFF)
        return b;
    std::uint16_t w = ReadUInt16();
    if (w < 0xFFFF)
        return w;
    return ReadUInt32();
}

std::string Archive::ReadString()
{
    std::uint8_t b = ReadUInt8();
    std::uint32_t n = b;
    bool wide = false;
    if (b == 0xFF) {
        std::uint16_t w = ReadUInt16();
        if (w == 0xFFFE) {
            // 16-bit characters; their count follows in one of the three forms.
            wide = true;
            n = ReadStringLength();
        } else if (w == 0xFFFF) {
            n = ReadUInt32();
        } else {
            n = w;
        }
    }
    if (wide) {
        RequireRemaining(n, 2);
        std::vector<std::uint8_t> units(static_cast<std::size_t>(n) * 2);
        Get(units.data(), units.size());
        return Utf16LeToUtf8(units);
    }
    RequireRemaining(n, 1);
    std::string s(n, '\0');
    Get(s.data(), n);
    return s;
}

void Archive::WriteCount(std::uint32_t n)
{
    if (n < 0xFFFF) {
        WriteUInt16(static_cast<std::uint16_t>(n));
    } else {
        WriteUInt16(0xFFFF);
        WriteUInt32(n);
    }
}

std::uint32_t Archive::ReadCount(std::uint32_t minBytesPerElement)
{
    std::uint16_t w = ReadUInt16();
    std::uint32_t n = w == 0xFFFF ? ReadUInt32() : w;
    RequireRemaining(n, minBytesPerElement);
    return n;
}

// --- object pointers ----------------------------------------------------------------------

std::uint32_t Archive::NextIndex(std::uint64_t at)
{
    if (m_nextIndex > kMaxIndex)
        Fail(Cause::Generic, at, "too many objects in one archive");
    return m_nextIndex++;
}

void Archive::WriteIndexTag(std::uint32_t index, bool isClass)
{
    if (index < kLongTag) {
        WriteUInt16(static_cast<std::uint16_t>(isClass ? (kClassFlag | index) : index));
    } else {
        WriteUInt16(kLongTag);
        WriteUInt32(isClass ? (kLongClassFlag | index) : index);
    }
}

void Archive::WriteClassTag(const RuntimeClass& cls)
{
    if (auto it = m_storedClasses.find(&cls); it != m_storedClasses.end()) {
        WriteIndexTag(it->second, true);
        return;
    }
    if (!cls.IsSerializable())
        Fail(Cause::BadClass, m_offset, std::string(cls.Name()) + " cannot be archived");
    if (cls.Name().size() >= kMaxClassNameLength)
        Fail(Cause::BadClass, m_offset, "class name of 64 characters or more");
    WriteUInt16(kNewClassTag);
    WriteUInt16(cls.Schema());
    WriteUInt16(static_cast<std::uint16_t>(cls.Name().size()));
    Put(cls.Name().data(), cls.Name().size());
    m_storedClasses.emplace(&cls, NextIndex(m_offset));
}

void Archive::WriteObject(const Object* object)
{
    CheckUsable();
    if (!object) {
        WriteUInt16(kNullTag);
        return;
    }
    if (auto it = m_storedObjects.find(object); it != m_storedObjects.end()) {
        WriteIndexTag(it->second, false);
        return;
    }
    if (m_depth >= kMaxObjectDepth)
        Fail(Cause::Generic, m_offset, "objects nested too deeply");
    WriteClassTag(object->GetRuntimeClass());
    m_storedObjects.emplace(object, NextIndex(m_offset));
    DepthGuard depth(m_depth);
    try {
        // Serialize is one function for both directions; when storing it only reads.
        const_cast<Object*>(object)->Serialize(*this);
    } catch (...) {
        m_failed = true;
        throw;
    }
}

void Archive::WriteClass(const RuntimeClass& cls)
{
    CheckUsable();
    WriteClassTag(cls);
}

Archive::Tag Archive::ReadTag(const RuntimeClass& base)
{
    const std::uint64_t at = m_offset;
    const std::uint16_t w = ReadUInt16();
    std::uint32_t t;
    if (w == kLongTag)
        t = ReadUInt32();
    else
        t = (static_cast<std::uint32_t>(w & kClassFlag) << 16) | (w & 0x7FFFu);

    if (!(t & kLongClassFlag))
        return Tag{nullptr, t};

    const RuntimeClass* cls = nullptr;
    if (w == kNewClassTag) {
        const std::uint16_t schema = ReadUInt16();
        const std::uint16_t length = ReadUInt16();
        if (length >= kMaxClassNameLength)
            Fail(Cause::BadClass, at, "class name of " + std::to_string(length) + " characters");
        char name[kMaxClassNameLength];
        Get(name, length);
        const std::string_view stored(name, length);
        cls = RuntimeClass::Find(stored);
        if (!cls || !cls->IsSerializable())
            Fail(Cause::BadClass, at, "unknown class \"" + std::string(stored) + "\"");
        if (cls->Schema() != schema)
            Fail(Cause::BadSchema, at,
                 std::string(stored) + " schema " + std::to_string(schema) + ", expected " +
                     std::to_string(cls->Schema()));
        NextIndex(at);
        m_loaded.push_back(Loaded{cls, nullptr});
    } else {
        const std::uint32_t c = t & ~kLongClassFlag;
        if (c == 0 || c > m_loaded.size() || !m_loaded[c - 1].cls)
            Fail(Cause::BadIndex, at, "class reference to index " + std::to_string(c) +
                                          ", which holds no class");
        cls = m_loaded[c - 1].cls;
    }
    if (!cls->IsDerivedFrom(base))
        Fail(Cause::BadClass, at,
             std::string(cls->Name()) + " where a " + std::string(base.Name()) + " was expected");
    return Tag{cls, 0};
}

std::unique_ptr<Object> Archive::ReadNewObject(const RuntimeClass& cls, std::uint64_t at)
{
    if (m_depth >= kMaxObjectDepth)
        Fail(Cause::Generic, at, "objects nested too deeply");
    std::unique_ptr<Object> object = cls.CreateObject();
    if (!object)
        Fail(Cause::BadClass, at, std::string(cls.Name()) + " cannot be created");
    // The object takes its index before its fields are read, so that they may refer to it.
    NextIndex(at);
    m_loaded.push_back(Loaded{nullptr, object.get()});
    DepthGuard depth(m_depth);
    object->Serialize(*this);
    return object;
}

std::unique_ptr<Object> Archive::ReadObject(const RuntimeClass& base)
{
    CheckUsable();
    const std::uint64_t at = m_offset;
    try {
        Tag tag = ReadTag(base);
        if (tag.cls)
            return ReadNewObject(*tag.cls, at);
        if (tag.index == 0)
            return nullptr;
        if (tag.index > m_loaded.size() || !m_loaded[tag.index - 1].object)
            Fail(Cause::BadIndex, at, "reference to index " + std::to_string(tag.index) +
                                          ", which holds no object");
        Fail(Cause::BadIndex, at, "a second reference to object " + std::to_string(tag.index) +
                                      " where a new object was expected");
    } catch (...) {
        m_failed = true;
        throw;
    }
}

Object* Archive::ReadObjectReference(const RuntimeClass& base)
{
    CheckUsable();
    const std::uint64_t at = m_offset;
    try {
        Tag tag = ReadTag(base);
        if (tag.cls)
            Fail(Cause::BadIndex, at, "a new object where a reference was expected");
        if (tag.index == 0)
            return nullptr;
        if (tag.index > m_loaded.size() || !m_loaded[tag.index - 1].object)
            Fail(Cause::BadIndex, at, "reference to index " + std::to_string(tag.index) +
                                          ", which holds no object");
        Object* object = m_loaded[tag.index - 1].object;
        if (!object->IsKindOf(base))
            Fail(Cause::BadClass, at, "reference to a " + std::string(object->GetRuntimeClass().Name()) +
                                          " where a " + std::string(base.Name()) + " was expected");
        return object;
    } catch (...) {
        m_failed = true;
        throw;
    }
}

const RuntimeClass& Archive::ReadClass(const RuntimeClass& base)
{
    CheckUsable();
    const std::uint64_t at = m_offset;
    try {
        Tag tag = ReadTag(base);
        if (!tag.cls)
            Fail(Cause::BadIndex, at, "an object reference where a class was expected");
        return *tag.cls;
    } catch (...) {
        m_failed = true;
        throw;
    }
}

} // namespace pf

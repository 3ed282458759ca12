#pragma once
// The program's binary archive: the encoding of the chart database and the state file.
//
// An archive is a buffered stream over one pf::File (or, for tests and in-memory use,
// over bytes), either loading or storing. It has no header, no version and no padding.
// Every value is little-endian:
//
//   uint8 / int8           1 byte
//   uint16 / int16         2 bytes (WORD)
//   uint32 / int32         4 bytes (DWORD, LONG, int, BOOL), two's complement
//   double                 8 bytes, IEEE 754 binary64
//   raw block              the bytes as given
//   string                 a length prefix, then the bytes (UTF-8), no terminator:
//                            n < 255:      one byte n
//                            n < 65534:    FF, WORD n
//                            otherwise:    FF, WORD FFFF, DWORD n
//                          loading also takes FF FFFE: a length again (any of the three
//                          forms), then n UTF-16LE code units, returned as UTF-8
//   count                  WORD n when n < FFFF, else WORD FFFF, DWORD n
//   object pointer         a tag, an optional class description, the object's fields
//
// Object pointers: each archive numbers the classes and objects it writes or reads,
// from 1 (0 is the null pointer), the class before its first object. Tags (a WORD):
//   0000              null
//   0001..7FFE        the object of that index, already in the archive
//   FFFF              a new class: WORD schema, WORD name length, name bytes; then a
//                     new object of it, then the object's fields
//   8000+c            a new object of the class of index c (1..7FFE), then its fields
//   7FFF, DWORD t     the long form of both references, for indexes from 7FFF on:
//                     t = i for an object, 80000000+c for a class
//
// Loading accepts a class description only when its name (under 64 bytes) equals a
// registered serializable class's name with case, and its schema equals that class's
// (BadSchema otherwise: readers show that one as "out of date"). A reference to an index
// that holds something other than what the tag promises is BadIndex. Every count and
// length read is checked against the bytes that remain before anything is allocated, so
// a corrupt file gives an ArchiveError, never a huge allocation or a crash.
//
// After any exception the archive is unusable; further calls throw ArchiveError(Generic).
// A failure of the device underneath (a read or write error, a full disk) is a
// pf::FileError, not an ArchiveError. Not thread-safe.
//
// Loading a list of records (storing goes through an AtomicFile, see AtomicFile.h):
//
//     pf::File file = pf::File::Open(path, pf::File::Mode::Read);
//     pf::Archive ar(file, pf::Archive::Mode::Load);
//     const std::uint32_t n = ar.ReadCount(2);  // every element takes a tag of 2 bytes
//     for (std::uint32_t i = 0; i < n; ++i)
//         records.push_back(ar.ReadObject<CInstalledChart>());
//
// and in the catch: ArchiveError::Cause::BadSchema is an out-of-date file, any other
// ArchiveError a corrupt one.
#include "platform/core/ArchiveError.h"
#include "platform/core/File.h"
#include "platform/core/RuntimeClass.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pf {

class Archive {
public:
    enum class Mode { Load, Store };

    // Tag values of object pointers.
    static constexpr std::uint16_t kNullTag = 0x0000;
    static constexpr std::uint16_t kLongTag = 0x7FFF;
    static constexpr std::uint16_t kNewClassTag = 0xFFFF;
    static constexpr std::uint16_t kClassFlag = 0x8000;
    static constexpr std::uint32_t kLongClassFlag = 0x80000000u;
    // Class names stored must be shorter than this.
    static constexpr std::size_t kMaxClassNameLength = 64;
    // The size of the buffer between the archive and its file.
    static constexpr std::size_t kBufferSize = 4096;
    // How deeply objects may be read inside the Serialize of other objects.
    static constexpr int kMaxObjectDepth = 64;

    // An archive over an open file: for Load the file is read from its current position
    // to its end; for Store, bytes are written at its current position.
    Archive(File& file, Mode mode);
    // A loading archive over bytes that must outlive it.
    explicit Archive(std::span<const std::uint8_t> bytes);
    // A storing archive that appends to `*out` (a pointer, so that a vector passed by
    // name always loads: pf::Archive in(bytes) reads, pf::Archive out(&bytes) writes).
    explicit Archive(std::vector<std::uint8_t>* out);

    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    // A storing archive must be closed first to write its buffer; destroyed unclosed, it
    // drops the buffer and marks its File incomplete (see File::MarkIncomplete).
    ~Archive();

    bool IsLoading() const noexcept { return m_mode == Mode::Load; }
    bool IsStoring() const noexcept { return m_mode == Mode::Store; }

    // Storing: writes the buffer out (FileError on failure). Loading: nothing. The archive
    // can no longer be used afterwards. Closing twice does nothing.
    void Close();

    // Loading: the bytes not yet read. Storing: 0.
    std::uint64_t RemainingBytes() const noexcept;
    // Bytes read or written so far.
    std::uint64_t Offset() const noexcept { return m_offset; }
    // Loading: throws ArchiveError(EndOfFile) unless count * elementSize bytes remain.
    // Call it before allocating for a count read from the archive.
    void RequireRemaining(std::uint64_t count, std::uint64_t elementSize);

    // --- values -------------------------------------------------------------------------
    void WriteUInt8(std::uint8_t v);
    void WriteInt8(std::int8_t v) { WriteUInt8(static_cast<std::uint8_t>(v)); }
    void WriteUInt16(std::uint16_t v);
    void WriteInt16(std::int16_t v) { WriteUInt16(static_cast<std::uint16_t>(v)); }
    void WriteUInt32(std::uint32_t v);
    void WriteInt32(std::int32_t v) { WriteUInt32(static_cast<std::uint32_t>(v)); }
    void WriteDouble(double v);  // the exact bits, NaN payloads included
    void WriteBytes(std::span<const std::uint8_t> bytes);

    std::uint8_t ReadUInt8();
    std::int8_t ReadInt8() { return static_cast<std::int8_t>(ReadUInt8()); }
    std::uint16_t ReadUInt16();
    std::int16_t ReadInt16() { return static_cast<std::int16_t>(ReadUInt16()); }
    std::uint32_t ReadUInt32();
    std::int32_t ReadInt32() { return static_cast<std::int32_t>(ReadUInt32()); }
    double ReadDouble();
    // Fills the buffer entirely or throws EndOfFile.
    void ReadBytes(std::span<std::uint8_t> buffer);
    // A block of n bytes, checked against the remaining bytes before it is allocated.
    std::vector<std::uint8_t> ReadBlock(std::uint64_t n);

    // Strings: the bytes of `s` as they are (the program keeps UTF-8).
    void WriteString(std::string_view s);
    std::string ReadString();

    // Counts of archived lists.
    void WriteCount(std::uint32_t n);
    // Throws EndOfFile when n * minBytesPerElement is more than what remains, so the
    // caller may reserve n elements. Pass 0 for elements that may take no bytes.
    std::uint32_t ReadCount(std::uint32_t minBytesPerElement = 1);

    // One call for both directions, so a Serialize lists its fields once:
    // ar.Transfer(m_scale) writes m_scale when storing, reads it when loading.
    void Transfer(std::uint8_t& v) { IsStoring() ? WriteUInt8(v) : void(v = ReadUInt8()); }
    void Transfer(std::uint16_t& v) { IsStoring() ? WriteUInt16(v) : void(v = ReadUInt16()); }
    void Transfer(std::int16_t& v) { IsStoring() ? WriteInt16(v) : void(v = ReadInt16()); }
    void Transfer(std::uint32_t& v) { IsStoring() ? WriteUInt32(v) : void(v = ReadUInt32()); }
    void Transfer(std::int32_t& v) { IsStoring() ? WriteInt32(v) : void(v = ReadInt32()); }
    void Transfer(double& v) { IsStoring() ? WriteDouble(v) : void(v = ReadDouble()); }
    void Transfer(std::string& v) { IsStoring() ? WriteString(v) : void(v = ReadString()); }

    // --- object pointers ----------------------------------------------------------------
    // Writes null, a reference to an object already written by this archive, or the
    // class tag and the object's fields (through its Serialize, which must not change it).
    void WriteObject(const Object* object);
    // Reads an object pointer whose object the caller will own: null gives nullptr, a
    // new object of a class derived from `base` gives that object, filled by its
    // Serialize. A reference to an object read before is refused (BadIndex): that object
    // already has an owner. A class not derived from `base` is BadClass.
    std::unique_ptr<Object> ReadObject(const RuntimeClass& base);
    template <class T>
    std::unique_ptr<T> ReadObject()
    {
        return std::unique_ptr<T>(static_cast<T*>(ReadObject(T::ClassObject()).release()));
    }
    // Reads an object pointer that refers to an object this archive read before (or null);
    // the caller does not own it, and the object must still be alive. A new object here
    // is refused (BadIndex), as nobody would own it.
    Object* ReadObjectReference(const RuntimeClass& base);

    // Class descriptions on their own (the same tags and numbering as object pointers,
    // without an object): a new class is described, a known one referenced.
    void WriteClass(const RuntimeClass& cls);
    // The class read, derived from `base` (BadClass otherwise).
    const RuntimeClass& ReadClass(const RuntimeClass& base);

private:
    // One entry of the load-side index table.
    struct Loaded {
        const RuntimeClass* cls = nullptr;  // set for a class entry
        Object* object = nullptr;           // set for a live object entry
    };

    void CheckUsable() const;
    [[noreturn]] void Fail(ArchiveError::Cause cause, std::uint64_t at, std::string_view detail);
    void Flush();
    void Put(const void* data, std::size_t n);
    void Get(void* data, std::size_t n);
    std::size_t Refill();
    std::uint32_t ReadStringLength();
    void WriteIndexTag(std::uint32_t index, bool isClass);
    void WriteClassTag(const RuntimeClass& cls);
    std::uint32_t NextIndex(std::uint64_t at);

    // The tag read: a class (new or referenced, `cls` set) or an object reference
    // (`index`, 0 for null).
    struct Tag {
        const RuntimeClass* cls = nullptr;
        std::uint32_t index = 0;
    };
    Tag ReadTag(const RuntimeClass& base);
    std::unique_ptr<Object> ReadNewObject(const RuntimeClass& cls, std::uint64_t at);

    Mode m_mode;
    File* m_file = nullptr;
    std::vector<std::uint8_t>* m_out = nullptr;

    // The buffer: storing fills m_buffer[0, m_fill); loading reads m_data[m_pos, m_end).
    std::unique_ptr<std::array<std::uint8_t, kBufferSize>> m_buffer;
    const std::uint8_t* m_data = nullptr;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::size_t m_fill = 0;

    std::uint64_t m_offset = 0;      // bytes consumed or produced
    std::uint64_t m_remaining = 0;   // loading: bytes not yet consumed (file or memory)
    bool m_closed = false;
    bool m_failed = false;
    int m_depth = 0;

    // Index numbering: the next index to give, and what each index holds.
    std::uint32_t m_nextIndex = 1;
    std::unordered_map<const void*, std::uint32_t> m_storedObjects;
    std::unordered_map<const RuntimeClass*, std::uint32_t> m_storedClasses;
    std::vector<Loaded> m_loaded;  // loading: entry i-1 is index i
};

} // namespace pf

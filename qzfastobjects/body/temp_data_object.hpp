#pragma once
// The body of a request or response held in memory: one of the five containers, no body,
// or the bytes of a container not parsed yet (Raw). A Raw body becomes its container the
// first time it is unpacked in place and stays so; a failed unpacking leaves it Raw.
// Bodies are immutable once made: copies share their bytes, and a compressed container's
// wire form, made once, is shared by every copy too.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <variant>

#include "qzfastobjects/body/dmp.hpp"
#include "qzfastobjects/body/itp.hpp"
#include "qzfastobjects/body/stp.hpp"
#include "qzfastobjects/body/wire_bytes.hpp"
#include "qzfastobjects/container/fat_manifest.hpp"
#include "qzfastobjects/container/vfsd.hpp"

namespace qzfastobjects::body {

using container::ContainerKind;
using container::FatManifest;
using container::Vfsd;

// The kind of each container type held in a TempDataObject.
template <class T>
inline constexpr ContainerKind kKindOf = T::kKind;
template <>
inline constexpr ContainerKind kKindOf<Vfsd> = ContainerKind::Vfsd;
template <>
inline constexpr ContainerKind kKindOf<FatManifest> = ContainerKind::Fat;

// A container as a head and a lent tail (STP, DMP, ITP); one without parts of its own is
// all head, newly encoded.
template <class T>
Result<WireParts, WireError> wire_parts_of(const T& container) {
    if constexpr (requires { container.wire_parts(); }) return container.wire_parts();
    else return WireParts{QZ_TRY(container.encode()), {}};
}

// The payload bytes that writing or reading `container` works through (0 for VFSD and FAT),
// for callers that decide whether the work is heavy.
inline std::size_t payload_work_of(const Itp& itp) { return itp.payload.size(); }
inline std::size_t payload_work_of(const Stp& stp) { return stp.payload.shared().size(); }
inline std::size_t payload_work_of(const Dmp& dmp) { return dmp.payload.shared().size(); }
inline std::size_t payload_work_of(const Vfsd&) { return 0; }
inline std::size_t payload_work_of(const FatManifest&) { return 0; }

// The wire form of a compressed container, made on first use and kept: compressing a large
// body again for every size or frame asked of it would cost far more than the memory.
class WireCache {
public:
    template <class Make>
    const Result<SharedBytes, WireError>& get(Make&& make) const {
        std::call_once(once_, [&] {
            made_.emplace(std::forward<Make>(make)());
            ready_.store(true, std::memory_order_release);
        });
        return *made_;
    }
    bool ready() const { return ready_.load(std::memory_order_acquire); }

private:
    mutable std::once_flag once_;
    mutable std::optional<Result<SharedBytes, WireError>> made_;
    mutable std::atomic<bool> ready_{false};
};

// What parsing the container `bytes` works through: at most what they can decompress to
// when their header says they are compressed (a small frame may decode to a large body),
// else their size. For callers deciding whether the work is worth leaving a lock for.
std::size_t unpack_work_of(ByteSpan bytes);

class TempDataObject {
public:
    struct Empty {
        friend bool operator==(const Empty&, const Empty&) = default;
    };
    // Unchecked bytes of one container, sent exactly as received.
    struct Raw {
        SharedBytes bytes;
        friend bool operator==(const Raw&, const Raw&) = default;
    };
    // Variant order is fixed: STP, ITP, VFSD, FAT, DMP, Empty, Raw.
    using Held = std::variant<Stp, Itp, Vfsd, FatManifest, Dmp, Empty, Raw>;

    TempDataObject() : held_(Empty{}) {}
    TempDataObject(Stp stp) : TempDataObject(Held(std::move(stp))) {}
    TempDataObject(Itp itp) : TempDataObject(Held(std::move(itp))) {}
    TempDataObject(Vfsd vfsd) : TempDataObject(Held(std::move(vfsd))) {}
    TempDataObject(FatManifest fat) : TempDataObject(Held(std::move(fat))) {}
    TempDataObject(Dmp dmp) : TempDataObject(Held(std::move(dmp))) {}

    static TempDataObject empty() { return TempDataObject(); }
    static TempDataObject raw(SharedBytes bytes);
    // The DMP maker: refuses an empty schema_name like Dmp::make.
    static Result<TempDataObject, WireError> dmp(std::string schema_name, PackedValue payload, std::uint64_t version,
                                                 std::optional<CompressionInfo> compression,
                                                 std::uint8_t schema_kind);
    // The FAT maker, with the checks of FatManifest::make.
    static Result<TempDataObject, WireError> fat_manifest(container::FatManifestFields fields);

    // A container parsed from `bytes` (never Empty or Raw). Fewer than 2 bytes: Truncated;
    // a type code other than 1 to 5: "Invalid TempDataObject data"; else the container
    // decoder's error unchanged.
    static Result<TempDataObject, WireError> from_bytes(ByteSpan bytes);
    // from_bytes keeping a payload stored as is as a slice of `bytes`.
    static Result<TempDataObject, WireError> from_shared(const SharedBytes& bytes);
    // Raw bytes, which cannot fail; with `unpack` the parsed container instead.
    static Result<TempDataObject, WireError> deserialize(SharedBytes bytes, bool unpack);

    // None for Empty, Raw bytes lent unchanged and unchecked, a compressed container's kept
    // wire form lent, else the container encoded.
    Result<WireBytes, WireError> to_wire() const;
    // The same bytes as a small head and a tail lent by the body (or by its kept wire form),
    // for writers that copy each byte of a large body once; empty parts for Empty.
    Result<WireParts, WireError> wire_parts() const;
    // Makes a compressed container's wire form now, so that a caller can pay for it where
    // other threads may run; every later wire_parts of this body or a copy reuses it.
    Result<void, WireError> prepare_wire() const;
    // False while a compressed container's wire form is still to be made.
    bool wire_ready() const { return !wire_cache_ || wire_cache_->ready(); }
    // to_wire as owned bytes (Raw bytes copied); none for Empty.
    Result<std::optional<Bytes>, WireError> to_bytes() const;

    // True when a message may be sent without this body: an uncompressed STP of nil, [] or
    // {}, or Raw bytes spelling exactly such a container in its shortest value form.
    bool is_trivial() const;
    bool is_empty() const { return std::holds_alternative<Empty>(held_); }
    // payload_work_of the container held; the size of Raw bytes; 0 for Empty.
    std::size_t payload_work() const;
    // unpack_work_of the Raw bytes; 0 for anything already unpacked.
    std::size_t unpack_work() const;
    bool is_raw() const { return std::holds_alternative<Raw>(held_); }

    // The wire type code: none for Empty; for Raw its first two bytes as they are
    // (Truncated when it holds fewer); for a container its own code.
    Result<std::optional<std::uint16_t>, WireError> container_type_code() const;
    // The container held; none for Empty and Raw. Its name is container::kind_name.
    std::optional<ContainerKind> kind() const;

    // Parses Raw bytes into their container, in place, by the road every holder takes
    // (DeferredBody::unpack, the core's reading of the value, commit_unpacked). True when a
    // container is held afterwards, false for Empty. On error the body stays Raw and unchanged.
    Result<bool, WireError> unpack_in_place();
    // Keeps `unpacked`, settled from a copy `before` of this body, only while this body still
    // holds the very Raw bytes `before` held: a body replaced meanwhile stays replaced. For
    // holders that must not be held while the work runs.
    void commit_unpacked(const TempDataObject& before, TempDataObject unpacked);

    void set_raw(SharedBytes bytes) { *this = raw(std::move(bytes)); }
    void set_container(TempDataObject other) { *this = std::move(other); }

    const Held& held() const { return held_; }
    template <class T>
    const T* get_if() const { return std::get_if<T>(&held_); }

    friend bool operator==(const TempDataObject& a, const TempDataObject& b) { return a.held_ == b.held_; }

private:
    explicit TempDataObject(Held held);
    Result<WireParts, WireError> parts_made_now() const;
    // The wire form kept in wire_cache_, made on first call.
    const Result<SharedBytes, WireError>& kept_wire() const;

    Held held_;
    std::shared_ptr<const WireCache> wire_cache_;  // only for a compressed container
};

}  // namespace qzfastobjects::body

/*
 * Encrypts a stream of plaintext into a .klna container and writes it to an output. Starting
 * derives the key, writes the header and prepares a pool and an empty slot. Each write fills the
 * current slot and submits it once it is full and more bytes arrive; finished frames are written
 * in index order on the caller's thread. Finishing submits the last frame, waits for those still
 * out and gives the output back. A container without that step has no frame marked last, so it is
 * incomplete.
 */
#include "klna/klna_writer.hpp"

#include <algorithm>
#include <optional>

#include "core/bytes.hpp"
#include "klna/klna_key.hpp"
#include "klna/klna_pool.hpp"

namespace brosk {

struct KlnaWriter::State {
  std::unique_ptr<KlnaPool> pool;
  KlnaFramePtr current;
  std::optional<ZipOutput> output;
  std::uint64_t next_index = 0;
  std::uint64_t plaintext = 0;

  ~State() {
    // The frame being filled holds plaintext: its slot wipes it when it goes. The pool's workers are
    // joined before the output is closed.
    current.reset();
    if (pool) drop_klna_pool(*pool);
  }

  KlnaResult<void> write_out(std::span<const std::uint8_t> bytes) {
    if (auto written = zip_output_write_all(*output, bytes); !written)
      return std::unexpected(KlnaError::io(std::move(written).error()));
    return {};
  }

  // Writes the next finished frame, when there is one (waiting for it with `wait`). False: none.
  KlnaResult<bool> write_finished_frame(bool wait) {
    KlnaFramePtr frame = next_klna_frame(*pool, wait);
    if (!frame) return false;
    if (frame->result) return std::unexpected(*frame->result);
    // A frame is stored as flag, 32-bit length, data and tag. A full frame starts 00 00 00 10 00;
    // a last frame with 5 content bytes is padded to 32 and starts 01 20 00 00 00.
    std::uint8_t head[5] = {frame->last};
    store_le32(head + 1, static_cast<std::uint32_t>(frame->data.size()));
    BROSK_TRY(write_out(head));
    BROSK_TRY(write_out(frame->data.span()));
    BROSK_TRY(write_out(frame->tag));
    recycle_klna_frame(*pool, std::move(frame));
    return true;
  }

  // Closes the frame being filled (padding it when it is the last), submits it, writes what is
  // finished without waiting, and waits while the pool holds its limit.
  KlnaResult<void> submit_current(bool last) {
    // The replacement slot is taken first, so current stays non-null, even after the last frame.
    KlnaFramePtr frame = std::exchange(current, take_klna_frame(*pool));
    // Padding must precede submission because it is encrypted and covered by the tag. A full last
    // frame grows from 1048576 to 1048608 bytes, exactly the slot's capacity.
    if (last) pad_last_frame(frame->data);
    frame->last = last ? 1 : 0;
    frame->index = next_index++;
    submit_klna_frame(*pool, std::move(frame));
    for (;;) {
      auto wrote = write_finished_frame(false);
      if (!wrote) return std::unexpected(std::move(wrote).error());
      if (!*wrote) break;
    }
    // This bounds memory when the workers fall behind the caller: with 4 workers the limit is 8,
    // so the method returns with at most 7 frames in flight.
    while (pool->frames_in_flight() >= pool->limit()) {
      auto wrote = write_finished_frame(true);
      if (!wrote) return std::unexpected(std::move(wrote).error());
      if (!*wrote) break;
    }
    return {};
  }
};

KlnaWriter::KlnaWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
KlnaWriter::KlnaWriter(KlnaWriter&&) noexcept = default;
KlnaWriter& KlnaWriter::operator=(KlnaWriter&&) noexcept = default;
KlnaWriter::~KlnaWriter() = default;

std::uint64_t KlnaWriter::plaintext_bytes() const { return state_->plaintext; }
std::uint64_t KlnaWriter::frames_submitted() const { return state_->next_index; }

IoResult<std::size_t> KlnaWriter::write(std::span<const std::uint8_t> data) {
  BROSK_TRY(write_klna_plaintext(*this, data));
  return data.size();
}

IoResult<void> write_klna_plaintext(KlnaWriter& writer, std::span<const std::uint8_t> bytes) {
  KlnaWriter::State& s = *writer.state_;
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A full slot is held back until another byte comes, since it may turn out to be the last
    // frame. Writing 2621440 bytes submits two full frames and leaves 524288 bytes in current.
    if (s.current->data.size() == klna_frame_plain_bytes) {
      if (auto submitted = s.submit_current(false); !submitted) {
        const KlnaError& error = submitted.error();
        if (error.kind() == KlnaError::Kind::Io) return io_fail(*error.io_error());
        return io_fail(IoErrorKind::Other, display_klna_error(error));
      }
    }
    SecureBuffer& data = s.current->data;
    const std::size_t at = data.size();
    const std::size_t take = std::min(klna_frame_plain_bytes - at, bytes.size() - done);
    // The slot's buffer has the full frame's capacity, so growing it never moves the plaintext.
    data.resize(at + take);
    std::copy_n(bytes.data() + done, take, data.data() + at);
    done += take;
  }
  // Reached only when all the bytes were taken; after a failed submission the count leaves out
  // this whole call, even bytes already placed in frames.
  s.plaintext += bytes.size();
  return {};
}

KlnaResult<KlnaWriter> start_klna_writer(ZipOutput output, std::span<const std::uint8_t> password,
                                         const KdfParams& params, const KlnaSaltSource& salts) {
  auto salt = salts();
  if (!salt) return std::unexpected(KlnaError::rng(salt.error().message()));
  auto key = derive_klna_key(params, *salt, password);
  if (!key) return std::unexpected(std::move(key).error());
  KlnaHeader header = build_klna_header(params, *salt);
  // The header goes out only after the key exists, so a failed salt or derivation writes nothing.
  if (auto written = zip_output_write_all(output, header.header_bytes); !written)
    return std::unexpected(KlnaError::io(std::move(written).error()));

  auto job = std::make_shared<KlnaJob>();
  // The same bytes that were stored start every frame's associated data, which ties each tag to
  // this header.
  job->header_bytes = std::move(header.header_bytes);
  job->key = std::move(*key);
  job->direction = KlnaDirection::Encrypt;
  auto state = std::make_unique<KlnaWriter::State>();
  state->pool = std::make_unique<KlnaPool>(std::move(job));
  state->current = take_klna_frame(*state->pool);
  state->output.emplace(std::move(output));
  return KlnaWriter(std::move(state));
}

KlnaResult<ZipOutput> finish_klna_writer(KlnaWriter writer) {
  KlnaWriter::State& s = *writer.state_;
  BROSK_TRY(s.submit_current(true));
  // Waits for the remaining frames in order; false means that none is left, so the output is
  // complete.
  for (;;) {
    auto wrote = s.write_finished_frame(true);
    if (!wrote) return std::unexpected(std::move(wrote).error());
    if (!*wrote) break;
  }
  s.current.reset();
  drop_klna_pool(*s.pool);
  ZipOutput output = std::move(*s.output);
  s.output.reset();
  return output;
}

}  // namespace brosk

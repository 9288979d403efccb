/*
 * Hands out AEGP references as made-up tokens and keeps each kind in its own table, keyed by
 * token. Make and Start calls register a reference and Find calls look it up. ExpireHandouts
 * empties every table at the end of a command.
 */
#include "aegp_objects.h"

namespace refhost {

namespace {

template <class Handle>
Handle AsHandle(const void* token) {
  // The handle types are non-const pointers, so the const is cast away; nothing ever dereferences
  // the token.
  return reinterpret_cast<Handle>(const_cast<void*>(token));
}

}  // namespace

AEGP_EffectRefH AegpObjects::MakeEffect() {
  const void* token = NewToken();
  effects_.insert(token);
  return AsHandle<AEGP_EffectRefH>(token);
}

AEGP_StreamRefH AegpObjects::MakeStream(PF_ParamIndex index) {
  const void* token = NewToken();
  streams_[token] = {index};
  return AsHandle<AEGP_StreamRefH>(token);
}

const AegpStream* AegpObjects::FindStream(AEGP_StreamRefH stream) const {
  auto it = streams_.find(stream);
  // The pointer points into the map and stays valid until this stream is disposed or expired.
  return it != streams_.end() ? &it->second : nullptr;
}

std::optional<PF_ParamIndex> AegpObjects::ValueParam(const AEGP_StreamValue2* value) const {
  auto it = values_.find(value);
  // Only records filled through MakeValue and not yet disposed are found.
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

AEGP_AddKeyframesInfoH AegpObjects::StartBatch(PF_ParamIndex index) {
  const void* token = NewToken();
  batches_[token] = AegpBatch{index, {}};
  return AsHandle<AEGP_AddKeyframesInfoH>(token);
}

AegpBatch* AegpObjects::FindBatch(AEGP_AddKeyframesInfoH batch) {
  auto it = batches_.find(batch);
  return it != batches_.end() ? &it->second : nullptr;
}

// One counter makes all tokens, so a token is never both a stream and a batch, and it does not
// matter which table is searched first.
PF_ParamIndex AegpObjects::ParamOf(const void* stream_or_batch) const {
  auto stream = streams_.find(stream_or_batch);
  if (stream != streams_.end()) return stream->second.index;
  auto batch = batches_.find(stream_or_batch);
  return batch != batches_.end() ? batch->second.index : -1;
}

// The token counter is not reset, so an expired reference can never match a token issued later.
void AegpObjects::ExpireHandouts() {
  effects_.clear();
  streams_.clear();
  values_.clear();
  batches_.clear();
}

}  // namespace refhost

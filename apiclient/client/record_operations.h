// Steps that the record operations of several services take alike: the
// update of a record whose id goes into the path, and the output record that
// holds what a call gave.
//
//   return client::Into(client::UpdateRecord(ctx, clusters_, input, &UpdateClusterInput::Cluster),
//                       &UpdateClusterOutput::Cluster);
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "apiclient/client/collection.h"
#include "apiclient/client/context.h"
#include "common/result.h"

namespace tarvenix::apiclient::client {

// The id of the input's record goes into the path; the body is a copy of the
// input whose record lacks it (cleared by plain assignment, so it is neither
// sent nor sent as null). Without a record there is no id, and the update is
// refused before anything is sent. The caller's input is never changed.
template <class R, class Input>
Result<std::optional<R>> UpdateRecord(Context const& ctx, Collection<R> const& records, Input const& input,
                                      std::optional<R> Input::*member) {
  std::optional<std::string> id;
  if (input.*member) id = (input.*member)->ID;
  Input body = input;
  if (body.*member) (body.*member)->ID.reset();
  return records.Update(ctx, id, std::move(body));
}

// An operation's output holding what the call gave, or the call's error.
template <class Out, class M>
Result<Out> Into(Result<M> got, M Out::*member) {
  if (!got) return got.error();
  Out out;
  out.*member = std::move(*got);
  return out;
}

}  // namespace tarvenix::apiclient::client

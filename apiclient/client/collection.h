// The record operations of an API family whose records live under one path
// ("/healthCheck") and one path per record ("/healthCheck/{healthCheckId}"):
// list, create, read, update and delete.
//
//   client::Collection<HealthCheck> const checks{apiClient, "/healthCheck", "healthCheckId"};
//   auto hc = checks.Read(ctx, input.HealthCheckID);  // Result<std::optional<HealthCheck>>
//
// Only a 200 answer succeeds; any other status is the API error list of the
// answer. The single-record operations answer with the first item, or with no
// record and no error when the service sends none. Read, Update and Delete
// refuse an id that names no record (absent, empty, "." or "..") and then
// send nothing. A collection built with a check runs it on every record it
// reads, such as the check of the times the service set:
//
//   client::Collection<Cluster> const clusters{apiClient, "/quarn/aws/k8s/cluster", "clusterId", &checkTimes};
//
// A collection is immutable: it may serve any number of threads.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "apiclient/client/client.h"
#include "apiclient/client/context.h"
#include "apiclient/client/request.h"
#include "apiclient/client/response.h"
#include "common/result.h"

namespace tarvenix::apiclient::client {

// The query of a list filtered by the members that are present, one value
// each ("" sent as an empty value); absent members are left out.
Params Filters(std::initializer_list<std::pair<std::string_view, std::optional<std::string> const&>> members);

// What does not depend on the record type (collection.cc).
class CollectionBase {
 public:
  // `path` names the collection; a record's path is `path` + "/{idVariable}".
  CollectionBase(Client apiClient, std::string_view path, std::string_view idVariable);

  std::string const& Path() const { return path_; }
  // The path of one record, or the refusal of its id.
  Result<std::string> ItemPath(std::optional<std::string> const& id) const;
  // Sends the request; a 200 answer or the error.
  Result<HTTPResponse> Send(Context const& ctx, Request const& request) const;
  // Deletes one record; whatever a 200 answer's body holds is not read.
  Status Delete(Context const& ctx, std::optional<std::string> const& id) const;
  // Updates one record (the id goes into the path, the body is sent as
  // given); whatever a 200 answer's body holds is not read.
  template <class Body>
  Status Put(Context const& ctx, std::optional<std::string> const& id, Body body) const {
    auto path = ItemPath(id);
    if (!path) return path.error();
    auto response = Send(ctx, NewRequest(kMethodPut, *path, std::move(body)));
    if (!response) return response.error();
    return OkStatus();
  }

 private:
  Client client_;
  std::string path_;
  std::string itemTemplate_;
  std::string idVariable_;
};

template <class R>
class Collection : public CollectionBase {
 public:
  // Run on each record of an answer as soon as it is read (such as the check
  // of the times it holds); the first record that fails decides.
  using Check = Status (*)(R const&);

  Collection(Client apiClient, std::string_view path, std::string_view idVariable, Check check = nullptr)
      : CollectionBase(std::move(apiClient), path, idVariable), check_(check) {}

  // `query` goes into the request's query string as given.
  Result<std::vector<R>> List(Context const& ctx, Params query = {}) const {
    auto request = NewRequest(kMethodGet, Path());
    request.Params = std::move(query);
    return records(ctx, request);
  }

  template <class Body>
  Result<std::optional<R>> Create(Context const& ctx, Body body) const {
    return first(records(ctx, NewRequest(kMethodPost, Path(), std::move(body))));
  }

  // A create whose record is handed back without the check: the service made
  // it whatever the check says, so the caller keeps its id first and runs
  // the check next.
  template <class Body>
  Result<std::optional<R>> CreateUnchecked(Context const& ctx, Body body) const {
    auto response = Send(ctx, NewRequest(kMethodPost, Path(), std::move(body)));
    if (!response) return response.error();
    return first(DecodeItems<R>(*response));
  }

  Result<std::optional<R>> Read(Context const& ctx, std::optional<std::string> const& id) const {
    auto path = ItemPath(id);
    if (!path) return path.error();
    return first(records(ctx, NewRequest(kMethodGet, *path)));
  }

  // The id goes into the path; the body is sent as given.
  template <class Body>
  Result<std::optional<R>> Update(Context const& ctx, std::optional<std::string> const& id, Body body) const {
    auto path = ItemPath(id);
    if (!path) return path.error();
    return first(records(ctx, NewRequest(kMethodPut, *path, std::move(body))));
  }

 private:
  Result<std::vector<R>> records(Context const& ctx, Request const& request) const {
    auto response = Send(ctx, request);
    if (!response) return response.error();
    if (check_ != nullptr) return DecodeItems<R>(*response, check_);
    return DecodeItems<R>(*response);
  }

  static Result<std::optional<R>> first(Result<std::vector<R>> items) {
    if (!items) return items.error();
    return FirstOf(std::move(*items));
  }

  Check check_;
};

}  // namespace tarvenix::apiclient::client

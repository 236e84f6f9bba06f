/*
 * Builds the paths and queries of record operations and passes requests through Send, which turns
 * an answer other than 200 into an error. The constructor makes the item template once and
 * ItemPath fills it in for each id; Delete returns early on a refused path, so a bad id never
 * reaches the service.
 */
#include "apiclient/client/collection.h"

#include "apiclient/client/path.h"

namespace tarvenix::apiclient::client {

Params Filters(std::initializer_list<std::pair<std::string_view, std::optional<std::string> const&>> members) {
  Params query;
  // A key listed twice keeps its last present value.
  for (auto const& [key, value] : members)
    if (value) query[std::string(key)] = {*value};
  return query;
}

CollectionBase::CollectionBase(Client apiClient, std::string_view path, std::string_view idVariable)
    : client_(std::move(apiClient)),
      path_(path),
      itemTemplate_(std::string(path) + "/{" + std::string(idVariable) + "}"),
      idVariable_(idVariable) {}

Result<std::string> CollectionBase::ItemPath(std::optional<std::string> const& id) const {
  return ExpandPath(itemTemplate_, {{idVariable_, id}});
}

Result<HTTPResponse> CollectionBase::Send(Context const& ctx, Request const& request) const {
  return RequireOK(client_.Do(ctx, request));
}

Status CollectionBase::Delete(Context const& ctx, std::optional<std::string> const& id) const {
  auto path = ItemPath(id);
  if (!path) return path.error();
  auto response = Send(ctx, NewRequest(kMethodDelete, *path));
  if (!response) return response.error();
  return OkStatus();
}

}  // namespace tarvenix::apiclient::client

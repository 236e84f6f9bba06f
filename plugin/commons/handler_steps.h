// Steps that the resources' handlers share: the configuration log line, the
// id a create answered with, and the not-found test of a read.
//
//   if (auto st = commons::LogConfiguration("Cluster create", cluster); !st) return st;
//   auto sent = commons::RetryWhileInstanceProfileRefused(kCreateTimeout, [&]() -> Status {
//     auto out = svc->CreateCluster(ctx, input);
//     if (!out) return std::move(out).error();
//     created = std::move(out->Cluster);
//     return {};
//   });
//   if (!sent) return sent.error().Wrap("[ERROR] failed to create cluster: {}");
//   auto id = commons::CreatedID(created, "[ERROR] failed to create cluster: ", "cluster");
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "common/result.h"
#include "plugin/commons/common_tarvenix_resource.h"
#include "plugin/commons/log.h"

namespace tarvenix::plugin::commons {

// Logs "===> <what> configuration: <the record as indented JSON>", credentials
// masked; a record that does not render is the error.
template <typename T>
Status LogConfiguration(std::string_view what, T const& record) {
  auto json = ToJson(record);
  if (!json) return std::move(json).error();
  Logf("===> {} configuration: {}", what, *json);
  return {};
}

// The id of the record a create answered with. Without a record, or with one
// without an id, there is no id to keep, and a resource without an id would
// be taken for one that was never made: "<failure>the service answered
// without the created <object>" (or "... with a <object> without an id").
template <typename Record>
Result<std::string> CreatedID(std::optional<Record> const& created, std::string_view failure,
                              std::string_view object) {
  if (!created) return Errorf("{}the service answered without the created {}", failure, object);
  if (!created->ID || created->ID->empty())
    return Errorf("{}the service answered with a {} without an id", failure, object);
  return *created->ID;
}

// Stores `id`, that of what a create made, then runs the check of the record
// the service answered with, such as that of the times the service set. A
// record that fails the check was made all the same: the id stays, so that
// the host keeps (and taints) the resource and the next apply does not
// create it twice; the check's error, after `failure`, fails the create.
template <typename Record>
Status StoreIDThenCheck(pluginsdk::schema::ResourceData& resourceData, std::string const& id, Record const& answered,
                        std::string_view failure, Status (*check)(Record const&)) {
  resourceData.SetId(id);
  if (auto st = check(answered); !st) return Errorf("{}{}", failure, st.error().message());
  return {};
}

// The same for the record a create answered with, whose id it stores
// (CreatedID's failures store nothing).
template <typename Record>
Status StoreCreatedID(pluginsdk::schema::ResourceData& resourceData, std::optional<Record> const& created,
                      std::string_view failure, std::string_view object, Status (*check)(Record const&)) {
  auto id = CreatedID(created, failure, object);
  if (!id) return std::move(id).error();
  return StoreIDThenCheck(resourceData, *id, *created, failure, check);
}

// What a read that found the object gone answered, for ResourceData::SetGone:
// the not-found error's text, or "the service answered without the <object>".
template <typename Output>
std::string GoneAnswer(Result<Output> const& read, std::string_view object) {
  if (!read) return read.error().message();
  return fmt::format("the service answered without the {}", object);
}

// True when a read failed because the service holds no such object: its error
// list carries the code.
bool IsNotFound(Error const& err, std::string_view notFoundCode);

}  // namespace tarvenix::plugin::commons

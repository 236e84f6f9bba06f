/*
 * Maps one text and three flags onto the persistence part of the managed-instance record, using
 * the shared field shapes for their read, create and update callbacks.
 */
#include "plugin/commons/managed_instance_persistence/fields.h"

#include <string_view>

#include "plugin/commons/managed_instance_aws_parts.h"

namespace tarvenix::plugin::managed_instance_persistence {
namespace {

using apiclient::managedinstance::aws::Persistence;

constexpr std::string_view kAffinity = "Managed_Instance_AWS_Persistence";

}  // namespace

// The part is made by the first callback that writes into it. The three flags
// are always sent, false included, so every create carries all three.
void Setup(commons::FieldsMap<commons::MangedInstanceAWSWrapper>& fields) {
  // An empty text sends nothing on create, but null on update, so clearing the mode makes the
  // service drop it.
  fields.Add(commons::MIText(kAffinity, "block_devices_mode", {.type = schema::ValueType::kString, .optional = true},
                             commons::MIPersistencePart(), &Persistence::BlockDevicesMode,
                             &Persistence::SetBlockDevicesMode, commons::OnRemoval::kSendNull));
  // The read goes through the member pointer and the writes through the setter, so the two must
  // name the same value or the state would not show what was sent.
  fields.Add(commons::MIFlag(kAffinity, "persist_private_ip", {.type = schema::ValueType::kBool, .optional = true},
                             commons::MIPersistencePart(), &Persistence::PersistPrivateIP,
                             &Persistence::SetPersistPrivateIP));
  fields.Add(commons::MIFlag(kAffinity, "persist_root_device", {.type = schema::ValueType::kBool, .optional = true},
                             commons::MIPersistencePart(), &Persistence::PersistRootDevice,
                             &Persistence::SetShouldPersistRootDevice));
  // Required, unlike the other two flags, so its false is always a configured one.
  fields.Add(commons::MIFlag(kAffinity, "persist_block_devices", {.type = schema::ValueType::kBool, .required = true},
                             commons::MIPersistencePart(), &Persistence::PersistBlockDevices,
                             &Persistence::SetShouldPersistBlockDevices));
}

}  // namespace tarvenix::plugin::managed_instance_persistence

// Conversions between the host's values and the legacy flat model, and the
// normalisations the legacy SDK applies to planned and new states. Internal
// to the schema framework.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "pluginsdk/schema/core_schema.h"
#include "pluginsdk/schema/legacy.h"
#include "pluginsdk/tfprotov5/provider_server.h"
#include "pluginsdk/value/value.h"

namespace tarvenix::pluginsdk::schema {

// An object value as a flat map; nullopt for a null object.
std::optional<Flatmap> FlatmapFromValue(value::Value const& v);
// A flat map as a value of the object type (absent keys give nulls); a null
// object for nullopt.
Result<value::Value> ValueFromFlatmap(std::optional<Flatmap> const& m, value::Type const& ty);

// The configuration form of a block value: nulls and empty block
// collections left out, unknowns as the marker string.
Datum ConfigValueFromBlock(value::Value const& v, CoreBlock const& block);
Datum ConfigValueFromValue(value::Value const& v);
ResourceConfig NewResourceConfigShimmed(value::Value const& v, CoreBlock const& block);

// Applies a diff to flat attributes, giving the planned flat attributes.
Result<Flatmap> ApplyDiff(InstanceDiff const& d, Flatmap const& attrs, CoreBlock const& schema);

// Prefers the reference value where the legacy model lost the difference
// between null and empty (and, while planning, keeps unknowns).
value::Value NormalizeNullValues(value::Value const& dst, value::Value const& src, bool apply);
// The read's value with the prior state's form kept wherever an attribute
// that is not computed differs only between null and an empty collection
// (into objects, lists of the same length, maps, set elements and nested
// blocks), so that a read never reports an unset list or map the service
// answers empty as a change. Computed attributes take what the read gives. A
// plan keeps the prior form the same way.
value::Value KeepPriorEmptyCollections(value::Value const& read, value::Value const& prior, CoreBlock const& block);
// On create: computed attributes still null become unknown, into nested blocks.
value::Value SetUnknowns(value::Value const& v, CoreBlock const& block);
// Within the elements of sets of blocks (at any depth), each member that is
// not computed and is null takes its type's zero value ("", 0, false, an
// empty collection). The legacy model cannot tell a member left out of an
// element from one set to its zero value, and rebuilds stored elements with
// zero values: one form in every plan and state keeps an untouched element
// equal before and after, so that a change of the set shows only the element
// that changes. Unknown values stay unknown.
value::Value SetBlockZeroForm(value::Value const& v, CoreBlock const& block);
// Equivalent as far as the legacy SDK can tell: null, "", 0, false and empty
// collections all alike; numbers by value; sets element-wise.
bool ValuesSDKEquivalent(value::Value const& a, value::Value const& b);
// Block values are never null or unknown: null LIST/SET blocks become empty.
value::Value NormalizeObjectFromLegacySDK(value::Value const& v, CoreBlock const& block);
// The "timeouts" block of `to` replaced by that of `from`.
value::Value CopyTimeoutValues(value::Value const& to, value::Value const& from);

// The attribute path of a flat key ("a.0.b" is [a, 0, b], "m.k" [m, "k"]):
// counts dropped, anything inside a set as the set itself, and a step the type
// does not have ends the path where it stands.
tfprotov5::AttributePath AttributePathOfKey(std::string const& key, value::Type const& ty);

// Flat keys that force replacement, as attribute paths: counts dropped,
// anything inside a set as the set itself, duplicates removed.
Result<std::vector<tfprotov5::AttributePath>> RequiresReplace(std::vector<std::string> const& keys,
                                                             value::Type const& ty);

// Errors for nulls inside lists and sets, with their paths.
tfprotov5::Diagnostics ValidateConfigNulls(value::Value const& v, tfprotov5::AttributePath const& path);

// The stored state in the legacy model, its set codes recomputed with the
// resource's hash functions.
InstanceState ShimInstanceStateFromValue(Resource const& r, value::Value const& state);

}  // namespace tarvenix::pluginsdk::schema

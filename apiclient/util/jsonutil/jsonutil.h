// Everything of jsonutil in one include: record declaration, marshalling and
// reading.
#pragma once

#include "apiclient/util/jsonutil/marshal.h"
#include "apiclient/util/jsonutil/record.h"
#include "apiclient/util/jsonutil/unmarshal.h"

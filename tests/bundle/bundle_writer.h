#pragma once
// The tests' names for the bundle writer's pieces.
#include "tools/bundle_writer/bundle_writer.h"

namespace loader_test {

using bundle_writer::ByteWriter;
using bundle_writer::readHostFile;
using bundle_writer::writeHostFile;
using TestItem = bundle_writer::BundleItem;
using TestBundle = bundle_writer::BundleFile;

}  // namespace loader_test

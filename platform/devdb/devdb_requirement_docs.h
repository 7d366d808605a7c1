// The generated references under docs/: the requirement lists (flow-requirements.md)
// and the names of the vocabulary (names.md). scripts/update_docs.sh writes them; a test
// fails when the files in docs/ differ from what these return.
#pragma once

#include <string>

std::string devdb_requirements_markdown();
std::string devdb_names_markdown();

#!/usr/bin/env bash
# liborbex.so exports the interface and nothing behind it: every dynamic symbol it defines
# belongs to a class, function or variable of the exported folder, to the generated
# programming-sequence schema a host builds its messages with, or to an instantiation of
# the templates of the standard library or protobuf. Each name the exported folder marks ORBEX_EXPORT, and
# each schema class, is exported.
# Usage: exported_symbols.sh LIBORBEX_SO INCLUDE_DIR SCHEMA_HEADER
set -euo pipefail
library=$1
include=$2
schema_header=$3

# The names the exported folder defines: its classes and structs, and whatever it marks
# ORBEX_EXPORT (the name before the parameter list or the closing semicolon).
declare -A allowed=()
marked=()
while read -r name; do allowed[$name]=1; done < <(
  sed -nE 's/^(class|struct)( ORBEX_EXPORT)? ([A-Za-z_][A-Za-z0-9_]*)( final)?( *:.*)? *\{.*$/\3/p' "$include"/orbex/*.h)
while read -r name; do allowed[$name]=1; marked+=("$name"); done < <(
  grep -h 'ORBEX_EXPORT' "$include"/orbex/*.h | grep -v '#define' |
    sed -nE 's/^class ORBEX_EXPORT ([A-Za-z_][A-Za-z0-9_]*).*/\1/p; t; s/^[^(;]*[^A-Za-z0-9_(;]([A-Za-z_][A-Za-z0-9_]*) *[(;].*/\1/p')
[ ${#marked[@]} -gt 0 ] || { echo "no ORBEX_EXPORT name under $include/orbex"; exit 1; }

# The schema: the namespace of its classes, and its file-level globals, which carry the schema's tag
# (TableStruct_<tag>, descriptor_table_<tag>).
schema_namespace=$(awk '/^namespace [A-Za-z_][A-Za-z0-9_]* \{$/ {ns = $2} / final :/ {print ns; exit}' "$schema_header")
schema_tag=$(sed -nE 's/^struct TableStruct_([A-Za-z0-9_]+) \{$/\1/p' "$schema_header")
schema_classes=$(sed -nE 's/^class ([A-Za-z_][A-Za-z0-9_]*) final :.*/\1/p' "$schema_header")
[ -n "$schema_namespace" ] && [ -n "$schema_tag" ] && [ -n "$schema_classes" ] ||
  { echo "no schema namespace, tag or class in $schema_header"; exit 1; }
allowed[$schema_namespace]=1
# The templates of the standard library and of protobuf, instantiated or specialised by
# the library's code (the schema source is compiled with default visibility).
allowed[std]=1
allowed[__gnu_cxx]=1
allowed[google]=1

# The outermost scope of a mangled name: the class or namespace that holds it, or the
# name itself when it is global. Special names (vtables, typeinfo, thunks, guard
# variables, a function's local statics, AddressSanitizer's ODR indicators) give the
# scope of the entity they serve.
outer_scope() {
  local name=${1#__odr_asan.}
  local s=${name#_Z}
  [ "$s" != "$name" ] || { echo "$name"; return; }
  while :; do
    if [[ $s =~ ^(T[VTIS]|GV|GR|TW|TH|Z)(.*)$ ]]; then
      s=${BASH_REMATCH[2]}
    elif [[ $s =~ ^T[hv]n?[0-9]+_(n?[0-9]+_)?(.*)$ ]]; then
      s=${BASH_REMATCH[2]}
    elif [[ $s =~ ^Tc(.*)$ ]]; then
      s=${BASH_REMATCH[1]}
      [[ $s =~ ^[hv]n?[0-9]+_(n?[0-9]+_)?[hv]n?[0-9]+_(n?[0-9]+_)?(.*)$ ]] && s=${BASH_REMATCH[3]}
    else
      break
    fi
  done
  [[ $s =~ ^N[rVKRO]*(.*)$ ]] && s=${BASH_REMATCH[1]}
  if [[ $s =~ ^(St|S[absiod]) ]]; then
    echo std
  elif [[ $s =~ ^L?([0-9]+)(.*)$ ]]; then
    echo "${BASH_REMATCH[2]:0:${BASH_REMATCH[1]}}"
  else
    echo "?"
  fi
}

symbols=$(nm -D --defined-only "$library" | awk 'NF == 3 {print $3}' | sort -u)
[ -n "$symbols" ] || { echo "no dynamic symbol in $library"; exit 1; }
declare -A exported_scopes=()
leaked=()
while read -r symbol; do
  scope=$(outer_scope "$symbol")
  exported_scopes[$scope]=1
  [ -n "${allowed[$scope]:-}" ] && continue
  [[ $scope == *"_$schema_tag"* ]] && continue
  leaked+=("$symbol")
done <<<"$symbols"

failed=0
if [ ${#leaked[@]} -gt 0 ]; then
  echo "exported, but not defined by the exported folder or the schema:"
  printf '%s\n' "${leaked[@]}" | c++filt | sed 's/^/  /'
  failed=1
fi
for name in "${marked[@]}"; do
  [ -n "${exported_scopes[$name]:-}" ] || { echo "marked ORBEX_EXPORT but not exported: $name"; failed=1; }
done
for class in $schema_classes; do
  vtable=_ZTVN${#schema_namespace}${schema_namespace}${#class}${class}E
  grep -qxF "$vtable" <<<"$symbols" || { echo "schema class not exported: $schema_namespace::$class"; failed=1; }
done
exit $failed

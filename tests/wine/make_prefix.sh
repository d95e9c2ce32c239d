#!/usr/bin/env bash
# Makes the build's template Wine prefix, which every Wine test copies: make_prefix.sh <work-dir>
# Safe to run from several tests at once; it boots only once.
source "$(dirname "$0")/wine_env.sh"
[ $# -eq 1 ] || { echo "usage: make_prefix.sh <work-dir>" >&2; exit 2; }
MakeTemplatePrefix "$1/prefix-template"
echo "template prefix ready: $1/prefix-template"

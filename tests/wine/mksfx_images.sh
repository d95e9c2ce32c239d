# Shared by the creating tool's Wine tests (sourced after wine_env.sh and WineBeginSession).
#
#   ExpectLoadedAsTheStub <stub> <image>   the loader's view of the image is the stub's: the same
#                                          sections at the same places, the same size of image;
#                                          and zipinfo reads the archive after them

ExpectLoadedAsTheStub() {
    local stub="$1" image="$2"
    diff <(objdump -h "$stub" | tail -n +4) <(objdump -h "$image" | tail -n +4) ||
        Fail "$image: the sections differ from the stub's"
    local before after
    before="$(objdump -p "$stub" | grep SizeOfImage)" || Fail "objdump -p $stub"
    after="$(objdump -p "$image" | grep SizeOfImage)" || Fail "objdump -p $image"
    [ "$before" = "$after" ] || Fail "$image: $after, the stub's $before"
    zipinfo "$image" >/dev/null || Fail "zipinfo does not read $image"
}

# Sourced by the end-to-end scripts: a session bus configuration of their own, whose
# activation files come from one folder; the build's own is made from the same template.
#   private_bus_config CONFIG_FILE SOCKET_FOLDER SERVICE_FOLDER
private_bus_config() {
    sed -e "s|@TERVANE_BUS_SOCKETS@|$2|" -e "s|@TERVANE_BUS_SERVICES@|$3|" \
        "$(dirname "${BASH_SOURCE[0]}")/../../server/private-bus.conf.in" >"$1"
}

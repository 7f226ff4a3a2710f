#!/usr/bin/env bash
# Prepares a home folder whose store has what a settled user's store has (no first-start
# questions), for screenshots and start-up measurements:
#   tools/demo-home.sh DIR
# Options: converted, accounts taken into the categories, "append" on. Accounts Checking (bank)
# and Visa (credit card), a few categories, no update checks.
set -euo pipefail
home=${1:?usage: tools/demo-home.sh DIR}
# The store where Tallyfox looks with HOME set to DIR and XDG_CONFIG_HOME unset or DIR/.config.
mkdir -p "$home/.config/tallyfox" "$home/Documents"
cat > "$home/.config/tallyfox/org.tallyfox.Tallyfox.prefs" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <key>Preferences</key>
  <array><string>converted2.2</string><string>accountsInCategories</string><string>append</string></array>
  <key>CheckForUpdates</key><false/>
  <key>LastRootDirectory</key><string>$home/Documents</string>
  <key>Accounts</key>
  <array>
    <dict><key>Name</key><string>Checking</string><key>Type</key><string>Bank</string></dict>
    <dict><key>Name</key><string>Visa</string><key>Type</key><string>CCard</string></dict>
  </array>
  <key>Categories</key>
  <array>
    <string>Auto:Fuel</string><string>Dining</string><string>Groceries</string><string>Rent</string>
    <string>Salary</string><string>Utilities</string><string>[Checking]</string><string>[Visa]</string>
  </array>
</dict>
</plist>
XML

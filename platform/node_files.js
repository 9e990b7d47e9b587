// The host's files under node, where the program reaches them by name
// through node's own calls. The runtime reads and writes every file at its
// own count of the position; a pipe, a terminal or another device opened
// by name has no position, and node refuses a positioned read or write
// there. Such a file is read and written where it stands, as the standard
// streams are.
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  var open = FS.open;
  FS.open = function () {
    var stream = open.apply(this, arguments);
    if (stream.nfd !== undefined && !stream.stream_ops) {
      var kind = require('fs').fstatSync(stream.nfd);
      if (!kind.isFile() && !kind.isDirectory()) stream.seekable = false;
    }
    return stream;
  };
}]);

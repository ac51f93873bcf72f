"""A name lookup that the resolver does not answer, run in a private mount namespace
whose resolv.conf names a nameserver of the test's own that never replies: the connect
returns at once, Disconnect ends it at once, and the lookup left gives up by the
connect's 5 s with the resolver's words."""

import os
import unittest

from testkit.link_driver import LinkDriver
from testkit.silent_resolver import UnansweredLookupCases, use_silent_resolver

DRIVER = os.environ["LINK_DRIVER"]


@unittest.skipIf(os.environ.get("LOOKUP_IN_PLACE") == "1",
                 "under ThreadSanitizer the link looks names up in place, and a stop waits for the lookup")
class UnansweredLookup(UnansweredLookupCases, unittest.TestCase):
    failure_words = "Temporary failure in name resolution"

    def setUp(self):
        use_silent_resolver(self)
        self.driver = LinkDriver([DRIVER])
        self.addCleanup(self.driver.close)


if __name__ == "__main__":
    unittest.main()

"""What the package's modules share about the one host open in the process:
callbacks from the library find their handlers through it."""
from __future__ import annotations

TYPE_CHECKING = False
if TYPE_CHECKING:
    from typing import Optional

    from ._host import Host

# The host that is open (one at a time), or None.
open_host: Optional[Host] = None

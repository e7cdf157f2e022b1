// The database open and the offline stores' fetch start before the rest of the chunk is evaluated.
import './shell/root/openEarly';
import { boot } from './shell/boot';

void boot();

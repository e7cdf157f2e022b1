// Evaluated before every other module of the main chunk (main.tsx imports it first).
import { startEarly } from './earlyStart';

startEarly(location.search);
